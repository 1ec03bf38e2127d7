// The typed accessors of the acquisition parameters: Get and Set on an image,
// on a caller's text ("Buffer") and on a text file ("File") for every row of
// the parameter table.

#include "acqmeta/acqmeta.h"

#include "export_guard.h"
#include "parameter_access.h"
#include "parameter_table.h"

using acqmeta::FromText;
using acqmeta::getParameter;
using acqmeta::guarded;
using acqmeta::InFile;
using acqmeta::IntoText;
using acqmeta::OnImage;
using acqmeta::parameterKey;
using acqmeta::setParameter;

// The channel argument of per-channel parameters.
#define ACQMETA_CHANNEL_PARAM_PerChannel , int32_t channel
#define ACQMETA_CHANNEL_PARAM_Single
// Refers to the function parameter that ACQMETA_CHANNEL_PARAM_PerChannel declares, so both macros
// must use the same name.
#define ACQMETA_CHANNEL_ARG_PerChannel channel
// Without a channel parameterKey leaves the name as it stands, so the ScanSpeed row keeps the key
// "Scan Speed".
#define ACQMETA_CHANNEL_ARG_Single std::nullopt

// The value argument of Set and the result arguments of Get, by kind.
#define ACQMETA_SET_VALUE_Int int32_t value
// Long has the same 32-bit type as Int, so both reach the setParameter overload that uses
// formatInt. It needs its own macros because the kind word of the table row is pasted into the
// macro name.
#define ACQMETA_SET_VALUE_Long int32_t value
// The parameter type alone selects the conversion: a double goes through formatDouble, and the
// table's six decimals turn 0.1234567 into "0.123457".
#define ACQMETA_SET_VALUE_Double double value
#define ACQMETA_SET_VALUE_Text const char* value
// The pointer type becomes Number in getParameter, so int32_t leads to parseInt and double to
// parseDouble. A null pointer makes the getter return 0 before anything is read.
#define ACQMETA_GET_RESULT_Int int32_t* out
#define ACQMETA_GET_RESULT_Long int32_t* out
#define ACQMETA_GET_RESULT_Double double* out
// Text needs two parameters, so this expansion holds a comma. That works because it stands last in
// a parameter list and is not passed on to another macro.
#define ACQMETA_GET_RESULT_Text char *buffer, uint32_t bufferSize
#define ACQMETA_GET_ARGS_Int out
#define ACQMETA_GET_ARGS_Long out
#define ACQMETA_GET_ARGS_Double out
// Two arguments instead of one make the call match the getParameter overload that copies
// characters and parses nothing.
#define ACQMETA_GET_ARGS_Text buffer, bufferSize

// Expands inside the lambda given to guarded, so building the key string is covered by the guard
// as well. In the keyless rows the name is nullptr, which parameterKey turns into an empty key.
#define ACQMETA_KEY(name, channel) parameterKey(name, ACQMETA_CHANNEL_ARG_##channel)

// Turns one table row into six functions. The first stem names the image pair and the second the
// buffer and file pairs: the neutral density row gives SP_SetNeutralDensityFilter but
// SP_SetBufferNtlDensityFilter and SP_SetFileNtlDensityFilter. The bodies use the names channel,
// value, out, buffer and bufferSize, which the helper macros declare, so a rename must be made in
// both. The channel, when there is one, comes after the place and before the value or result.
#define ACQMETA_DEFINE(stem, fileStem, section, name, channel, kind)                               \
    int32_t SP_Set##stem(MM_IMAGE_HANDLE image ACQMETA_CHANNEL_PARAM_##channel,                    \
                         ACQMETA_SET_VALUE_##kind) {                                               \
        return guarded([&] {                                                                       \
            return setParameter(OnImage{image}, section, ACQMETA_KEY(name, channel), value);       \
        });                                                                                        \
    }                                                                                              \
    int32_t SP_Get##stem(MM_IMAGE_HANDLE image ACQMETA_CHANNEL_PARAM_##channel,                    \
                         ACQMETA_GET_RESULT_##kind) {                                              \
        return guarded([&] {                                                                       \
            return getParameter(OnImage{image}, section, ACQMETA_KEY(name, channel),               \
                                ACQMETA_GET_ARGS_##kind);                                          \
        });                                                                                        \
    }                                                                                              \
    int32_t SP_SetBuffer##fileStem(char* text, uint32_t capacity ACQMETA_CHANNEL_PARAM_##channel,  \
                                   ACQMETA_SET_VALUE_##kind) {                                     \
        return guarded([&] {                                                                       \
            return setParameter(IntoText{text, capacity}, section, ACQMETA_KEY(name, channel),     \
                                value);                                                            \
        });                                                                                        \
    }                                                                                              \
    int32_t SP_GetBuffer##fileStem(const char* text,                                               \
                                   uint32_t textSize ACQMETA_CHANNEL_PARAM_##channel,              \
                                   ACQMETA_GET_RESULT_##kind) {                                    \
        return guarded([&] {                                                                       \
            return getParameter(FromText{text, textSize}, section, ACQMETA_KEY(name, channel),     \
                                ACQMETA_GET_ARGS_##kind);                                          \
        });                                                                                        \
    }                                                                                              \
    int32_t SP_SetFile##fileStem(const char* path ACQMETA_CHANNEL_PARAM_##channel,                 \
                                 ACQMETA_SET_VALUE_##kind) {                                       \
        return guarded([&] {                                                                       \
            return setParameter(InFile{path}, section, ACQMETA_KEY(name, channel), value);         \
        });                                                                                        \
    }                                                                                              \
    int32_t SP_GetFile##fileStem(const char* path ACQMETA_CHANNEL_PARAM_##channel,                 \
                                 ACQMETA_GET_RESULT_##kind) {                                      \
        return guarded([&] {                                                                       \
            return getParameter(InFile{path}, section, ACQMETA_KEY(name, channel),                 \
                                ACQMETA_GET_ARGS_##kind);                                          \
        });                                                                                        \
    }

extern "C" {
// The 16 rows become 96 functions. C linkage has no overloading, so a stem must not occur twice in
// its column. For example, SP_SetGain with channel 2 and value 1.5 stores "1.500000" under "Gain
// Ch2" in "Acquisition Parameters".
ACQMETA_PARAMETERS(ACQMETA_DEFINE)
}
