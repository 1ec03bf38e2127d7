// The object's IDispatch side: one table of IImageOp's members with their
// dispatch identifiers and argument types, each calling the member of the
// interface, so that a late-bound client reaches the same code.
#include "dispatch_makers.h"
#include "image_op.h"

namespace liveops {

namespace {

using comlite::DispatchMember;
using comlite::MemberKind;

// Every lambda here holds the object by reference and reads one fixed VARIANT field per typed
// argument. The declared type and that field must agree, as VT_UI4 does with ulVal for the image
// handle; an argument declared by name alone is handed on as a whole VARIANT.
std::vector<DispatchMember> Members(TImageOpImpl& o) {
    return {
        Getter<BSTR, VT_BSTR>(kDispidDataFile, "DataFile", &TImageOpImpl::get_DataFile, o),
        {kDispidDataFile,
         "DataFile",
         MemberKind::PropertyPut,
         {{"path", VT_BSTR}},
         [&o](VARIANT* args, VARIANT*) { return o.put_DataFile(args[0].bstrVal); }},
        Getter<ZQ_ImageHandle, VT_UI4>(kDispidImage, "Image", &TImageOpImpl::get_Image, o),
        {kDispidImage,
         "Image",
         MemberKind::PropertyPut,
         {{"hImage", VT_UI4}},
         [&o](VARIANT* args, VARIANT*) { return o.put_Image(args[0].ulVal); }},
        Getter<LONG, VT_I4>(kDispidImageIndex, "ImageIndex", &TImageOpImpl::get_ImageIndex, o),
        {kDispidImageIndex,
         "ImageIndex",
         MemberKind::PropertyPut,
         {Long("index")},
         [&o](VARIANT* args, VARIANT*) { return o.put_ImageIndex(args[0].lVal); }},
        {kDispidSetRoi,
         "SetRoi",
         MemberKind::Method,
         {Long("left"), Long("top"), Long("right"), Long("bottom")},
         [&o](VARIANT* args, VARIANT*) {
             return o.SetRoi(args[0].lVal, args[1].lVal, args[2].lVal, args[3].lVal);
         }},
        {kDispidGetRoi,
         "GetRoi",
         MemberKind::Method,
         {{"left"}, {"top"}, {"right"}, {"bottom"}},
         [&o](VARIANT* args, VARIANT*) {
             // The region comes back through the caller's four arguments, not through the result
             // VARIANT, which is why they are declared without VT_I4.
             return o.GetRoi(LongReference(args[0]), LongReference(args[1]), LongReference(args[2]),
                             LongReference(args[3]));
         }},
        {kDispidApplyOp,
         "ApplyOp",
         MemberKind::Method,
         {{"sbOp", VT_BSTR},
          {"ArrayOfParameters"},
          {"ArrayOfImageHandles"},
          {"ArrayOfLongIndices"},
          Long("left", true),
          Long("top", true),
          Long("right", true),
          Long("bottom", true)},
         [&o](VARIANT* args, VARIANT*) {
             // The three arrays go through whole, leaving ApplyOp to take them apart. The true in
             // the last four declarations marks them as optional, and OptionalLong converts each
             // on its own, so a call may stop after the indices or give only some of the edges.
             return o.ApplyOp(args[0].bstrVal, args[1], args[2], args[3], OptionalLong(args[4]),
                              OptionalLong(args[5]), OptionalLong(args[6]), OptionalLong(args[7]));
         }},
        {kDispidBlt,
         "Blt",
         MemberKind::Method,
         {{"pIDirectDrawSurface", VT_UNKNOWN},
          Long("left", true),
          Long("top", true),
          Long("right", true),
          Long("bottom", true),
          {"bUpdate", VT_BOOL, true}},
         [&o](VARIANT* args, VARIANT*) {
             // An omitted argument holds no boolean, so Missing has to be asked before boolVal is
             // read; without bUpdate the call passes VARIANT_FALSE. The surface pointer is passed
             // on without an AddRef, so this entry takes no reference of its own.
             return o.Blt(args[0].punkVal, OptionalLong(args[1]), OptionalLong(args[2]),
                          OptionalLong(args[3]), OptionalLong(args[4]),
                          Missing(args[5]) ? VARIANT_FALSE : args[5].boolVal);
         }},
    };
}

} // namespace

// The table is built anew on each call and bound to this one object, so it cannot be shared
// between objects or outlive this one.
std::vector<DispatchMember> TImageOpImpl::DispatchMembers() {
    return Members(*this);
}

} // namespace liveops
