// The fields whose texts make each record's checksum, per table, in the
// order in which they enter the digest; each list is one text of names
// joined by ";". The checksum itself is stored in the field CHECKSUM.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace slidebank {

inline constexpr std::string_view kChecksumFieldName = "CHECKSUM";

inline constexpr std::string_view kDataChecksumFields =
    "ID;Session;Deleted_Record;Reason;Notes;Name;Slide;Replicate;Cell_Area;Head_DNA;Tail_DNA;"
    "TLength_to_HDiam;TExtMoment;Olive_TM;Tail_Length;Comet_Mode;Comet_Mean;Comet_StdDev;"
    "Comet_Extent;Comet_Dist_Mom;Comet_Inertia;Comet_Skew;Comet_Coeffvar;Comet_Opt_Intens;"
    "Head_Mode;Head_Mean;Head_StdDev;Head_Extent;Head_Dist_Mom;Head_Inertia;Head_Skew;"
    "Head_Coeffvar;Head_Opt_Intens;Tail_Mode;Tail_Mean;Tail_StdDev;Tail_Extent;Tail_Dist_Mom;"
    "Tail_Inertia;Tail_Skew;Tail_Coeffvar;Tail_Opt_Intens;X_Calibration;Lengths;Intensities";
inline constexpr std::string_view kSetupChecksumFields =
    "Session_ID;UserName;Session_Action;Suspend_Reason;Start_DateTime;End_DateTime;Study_ID;"
    "Protocol;Sample_Type;Slidenames";
inline constexpr std::string_view kDataAuditChecksumFields = "Cell_ID;Data_ID;Action;Reason";
inline constexpr std::string_view kSystemAuditChecksumFields =
    "System_ID;Data_Audit;Protocol_Audit;QC_Audit;QC_Audit_Details";

struct ChecksummedTable {
    std::string_view table;
    std::string_view fields;
};

// The checksummed tables in the order they are verified and updated.
inline constexpr std::array<ChecksummedTable, 4> kChecksummedTables = {{
    {"DATA", kDataChecksumFields},
    {"SETUP", kSetupChecksumFields},
    {"DATA_AUDIT", kDataAuditChecksumFields},
    {"SYSTEM_AUDIT", kSystemAuditChecksumFields},
}};

// The names of a field list text, in order.
std::vector<std::string> SplitFieldList(std::string_view fields);

} // namespace slidebank
