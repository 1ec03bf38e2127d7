// The library as an in-process server of its two classes, ImageOp and
// Histogram, in this order (of registration and of the look-up by class
// identifier). Each class has one factory, made on the first request.
//
// Registration writes, per class, the class key with its description, the
// module's path with the Apartment model, the ProgID key and its CLSID, the
// class's ProgID, Version "1.0" and "Typelib" keys, and then the keys a
// registered type library leaves (library and interfaces). Unregistration
// takes away the class and ProgID keys and keeps the type library's.
#include <string>

#include "comlite/server.h"
#include "histogram.h"
#include "image_op.h"
#include "liveops/liveops.h"

namespace {

// The registrar script of one class, in two passes over its CLSID key. The first pass makes the
// class key anew under ForceRemove; the second names the same key without ForceRemove, so that it
// adds ProgID, Version and Typelib beside the InprocServer32 written before. A ForceRemove in the
// second pass would drop what the first one wrote. The arguments must be string literals, because
// they are joined to their neighbours when the text is compiled.
#define LIVEOPS_CLASS_SCRIPT(CLSID_TEXT, PROGID, DESCRIPTION)                                      \
    "HKCR\n"                                                                                       \
    "{\n"                                                                                          \
    "    NoRemove CLSID\n"                                                                         \
    "    {\n"                                                                                      \
    "        ForceRemove " CLSID_TEXT " = s '" DESCRIPTION "'\n"                                   \
    "        {\n"                                                                                  \
    "            InprocServer32 = s '%MODULE%'\n"                                                  \
    "            {\n"                                                                              \
    "                val ThreadingModel = s 'Apartment'\n"                                         \
    "            }\n"                                                                              \
    "        }\n"                                                                                  \
    "    }\n"                                                                                      \
    "    ForceRemove " PROGID " = s '" DESCRIPTION "'\n"                                           \
    "    {\n"                                                                                      \
    "        CLSID = s '" CLSID_TEXT "'\n"                                                         \
    "    }\n"                                                                                      \
    "    NoRemove CLSID\n"                                                                         \
    "    {\n"                                                                                      \
    "        " CLSID_TEXT "\n"                                                                     \
    "        {\n"                                                                                  \
    "            ProgID = s '" PROGID "'\n"                                                        \
    "            Version = s '1.0'\n"                                                              \
    "            Typelib = s '{4209445D-0EB2-11D3-AE1A-00608CB3A4F4}'\n"                           \
    "        }\n"                                                                                  \
    "    }\n"                                                                                      \
    "}\n"

// The keys of one interface, to be placed inside the Interface block of kTypeLibraryScript, which
// supplies the enclosing braces. The TypeLib identifier is the same text as in the class script
// and in the type library's own key, and Version matches that key's 1.0; a change of one has to be
// made in all of them.
#define LIVEOPS_INTERFACE_SCRIPT(IID_TEXT, NAME)                                                   \
    "        NoRemove " IID_TEXT " = s '" NAME "'\n"                                               \
    "        {\n"                                                                                  \
    "            NoRemove ProxyStubClsid32 = s '{00020424-0000-0000-C000-000000000046}'\n"         \
    "            NoRemove TypeLib = s '{4209445D-0EB2-11D3-AE1A-00608CB3A4F4}'\n"                  \
    "            {\n"                                                                              \
    "                val Version = s '1.0'\n"                                                      \
    "            }\n"                                                                              \
    "        }\n"

// Two complete scripts end to end, ImageOp first, each with its own HKCR block. The identifiers
// are plain text here, while DllGetClassObject compares against CLSID_ImageOp and CLSID_Histogram;
// nothing in this file ties the two together, so they must be kept equal by hand, or the registry
// would lead clients to a class the library does not answer for.
const char kClassesScript[] = LIVEOPS_CLASS_SCRIPT("{42094460-0EB2-11D3-AE1A-00608CB3A4F4}",
                                                   "liveops.ImageOp", "Image processing interface")
    LIVEOPS_CLASS_SCRIPT("{42094467-0EB2-11D3-AE1A-00608CB3A4F4}", "liveops.Histogram",
                         "Statistical functions on images");

// A script apart from the classes' so that unregistration can leave it out: DllUnregisterServer
// passes kClassesScript alone. The keys here are marked NoRemove as well. The win32 key holds the
// module's own path, since the type library is registered as part of this module.
const char kTypeLibraryScript[] =
    "HKCR\n"
    "{\n"
    "    NoRemove TypeLib\n"
    "    {\n"
    "        NoRemove {4209445D-0EB2-11D3-AE1A-00608CB3A4F4}\n"
    "        {\n"
    "            NoRemove 1.0 = s 'Tarvine Dodizov Online Image Processing Library'\n"
    "            {\n"
    "                NoRemove 0\n"
    "                {\n"
    "                    NoRemove win32 = s '%MODULE%'\n"
    "                }\n"
    "                NoRemove FLAGS = s '0'\n"
    "            }\n"
    "        }\n"
    "    }\n"
    "    NoRemove Interface\n"
    "    {\n" LIVEOPS_INTERFACE_SCRIPT("{4209445E-0EB2-11D3-AE1A-00608CB3A4F4}", "IImageOp")
        LIVEOPS_INTERFACE_SCRIPT("{42094465-0EB2-11D3-AE1A-00608CB3A4F4}", "IHistogram") "    }\n"
                                                                                         "}\n";

} // namespace

// Compares the identifier with the two classes in turn and hands the request to the factory of the
// one that matches, with riid naming the interface wanted of the factory, not of the object. An
// unknown identifier sets the caller's pointer to null, as COM expects of a failed request.
HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
    // Tested first, because the path for an unknown class writes through ppv.
    if (!ppv)
        return E_POINTER;
    if (clsid == CLSID_ImageOp)
        return comlite::GetModuleClassObject<liveops::TImageOpImpl>(clsid, CLSID_ImageOp, riid,
                                                                    ppv);
    if (clsid == CLSID_Histogram)
        return comlite::GetModuleClassObject<liveops::THistogramImpl>(clsid, CLSID_Histogram, riid,
                                                                      ppv);
    *ppv = nullptr;
    return CLASS_E_CLASSNOTAVAILABLE;
}

// COM asks this before it unloads the library: S_OK lets it go, S_FALSE keeps it loaded. The
// answer is comlite's; this file keeps no count of its own.
HRESULT DllCanUnloadNow() {
    return comlite::ModuleCanUnloadNow();
}

HRESULT DllRegisterServer() {
    // Joining the scripts allocates memory and may throw, which must not cross an exported COM
    // function, so the work runs inside comlite::Guard.
    return comlite::Guard([] {
        // One text of three HKCR blocks: ImageOp, Histogram, then the type library with its
        // interfaces.
        const std::string script = std::string(kClassesScript) + kTypeLibraryScript;
        return comlite::ModuleRegister(script.c_str(), true);
    });
}

HRESULT DllUnregisterServer() {
    // The false asks for removal. The script is a constant, so nothing is allocated here before
    // the call.
    return comlite::ModuleRegister(kClassesScript, false);
}
