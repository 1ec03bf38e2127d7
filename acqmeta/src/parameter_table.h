// The acquisition parameters, one row each:
//   X(stem, buffer-and-file stem, section, key, channel, kind)
// A per-channel key ends with the channel number; a null key makes the
// parameter a keyless section of its own whose body is the value. Kinds:
// Int and Long (both 32-bit, as "%d"), Double ("%f", six decimals) and Text
// (unchanged).
#pragma once

#define ACQMETA_PARAMETERS_SECTION "Acquisition Parameters"

#define ACQMETA_PARAMETERS(X)                                                                      \
    X(HighVoltage, HighVoltage, ACQMETA_PARAMETERS_SECTION, "PMT Voltage Ch", PerChannel, Int)     \
    X(Offset, Offset, ACQMETA_PARAMETERS_SECTION, "Offset Ch", PerChannel, Int)                    \
    X(Gain, Gain, ACQMETA_PARAMETERS_SECTION, "Gain Ch", PerChannel, Double)                       \
    X(GRes, GRes, ACQMETA_PARAMETERS_SECTION, "Grey Level Resolution Ch", PerChannel, Double)      \
    X(ScanSpeed, ScanSpeed, ACQMETA_PARAMETERS_SECTION, "Scan Speed", Single, Long)                \
    X(ZoomSize, ZoomSize, ACQMETA_PARAMETERS_SECTION, "Zoom Size", Single, Double)                 \
    X(Integration, Integration, ACQMETA_PARAMETERS_SECTION, "Integration", Single, Text)           \
    X(Magnification, Magnification, ACQMETA_PARAMETERS_SECTION, "Magnification", Single, Text)     \
    X(ExcitationWavelength, ExcitationWavelength, ACQMETA_PARAMETERS_SECTION,                      \
      "Excitation Wavelength", Single, Text)                                                       \
    X(ChannelFilter, ChannelFilter, ACQMETA_PARAMETERS_SECTION, "Barrier Filter Ch", PerChannel,   \
      Text)                                                                                        \
    X(NeutralDensityFilter, NtlDensityFilter, ACQMETA_PARAMETERS_SECTION,                          \
      "Neutral Density Filter", Single, Text)                                                      \
    X(AcquisitionDate, AcquisitionDate, ACQMETA_PARAMETERS_SECTION, "Date", Single, Text)          \
    X(AcquisitionTime, AcquisitionTime, ACQMETA_PARAMETERS_SECTION, "Time", Single, Text)          \
    X(Title, Title, "Title", nullptr, Single, Text)                                                \
    X(Description, Description, "Description", nullptr, Single, Text)                              \
    X(Version, Version, "Version", nullptr, Single, Text)
