#pragma once
// Which printer the library talks to: its printer data, serial number and generation class, model
// name and fiscal generation, firmware build and number, and national ECF code. Outputs as in
// status_queries.h.

#include <span>
#include <string>
#include <string_view>

#include "session/interface_core.h"

namespace queries {

// ModelGenerationTable: exact model names (case and whole text) and their fiscal generation.
struct ModelGeneration {
    std::string_view model;
    int generation;
};
std::span<const ModelGeneration> ModelGenerationTable();
// The generation of a model name: the table's, 3 for any other name.
int GenerationOfModel(std::string_view model);

// NationalEcfCodeTable: the six-digit code of a firmware number and model name; "000000" for a
// pair that is not in the table.
struct NationalEcfCode {
    int firmware;
    std::string_view model;
    std::string_view code;
};
std::span<const NationalEcfCode> NationalEcfCodeTable();
std::string_view NationalEcfCodeOf(int firmware, std::string_view model);

// The firmware numbers at which the library switches behaviour (the operations of each are named
// where they test them).
namespace firmware {
inline constexpr int kNewerCommandVariants = 244;  // coupon payment, messages, non-fiscal forms
inline constexpr int kPendingStatusLast = 268;     // 244..268: ticket status reports 0x0102
inline constexpr int kReport269 = 269;             // == 269: fiscal-memory report, saved X reading
inline constexpr int kCheckPrinting = 279;         // >= 279 check printing; > 279 larger dump block
inline constexpr int kOlderDateReadingLast = 284;  // <= 284: detail-memory reading by date
inline constexpr int kImageFilePath = 288;         // fiscal-memory image path, incremental download
inline constexpr int kJournalOfLastDocument = 292;  // journal report of the last document
inline constexpr int kTaggedJournal = 297;   // tagged journal, blank-line limit, segmented keeper
inline constexpr int kNewerDocuments = 300;  // readings, reductions, documents, downloads
inline constexpr int kDumpResetLast =
    310;  // 300..310: post-command work-around; == 310 monthly report
inline constexpr int kNoMovementMessage = 500;  // > 500: the data-file job's message
}  // namespace firmware

class IdentityQueries {
public:
    explicit IdentityQueries(session::InterfaceCore& session) : session_(session) {}

    // InterfaceCore::GetPrinterData: five fields "%20.20s", then the basic-software version
    // "%8.8s" (108 characters). The native reply comes through the reply cache.
    int GetPrinterData(std::string* printerData);
    // InterfaceCore::GetSerialNumber: field 1 without its leading blanks.
    int GetSerialNumber(std::string* serial);
    // InterfaceCore::GetSerialGenerationClass: 1..4 from the serial number; unchanged on failure.
    int GetSerialGenerationClass(int* generationClass);
    // InterfaceCore::GetModelName: field 4 trimmed at both ends, read once and kept.
    int GetModelName(std::string* model);
    // InterfaceCore::GetFiscalGeneration: 1..4 by ModelGenerationTable, 0 when the model cannot
    // be read.
    int GetFiscalGeneration();
    // InterfaceCore::GetFirmwareBuild: "%3.3s" and whether the key-block query was answered.
    // 28 passes.
    int GetFirmwareBuild(std::string* build, int* keyBlockAnswered);
    // InterfaceCore::ReadFirmwareNumber: FirmwareNumber from the build. 28 passes.
    int ReadFirmwareNumber();
    // InterfaceCore::GetEcfNationalCode: "%6.6s" and, when asked for, the file name
    // "%6.6s%14.14s%2.2s%2.2s%4.4s.txt" (code, serial, day, month, year of the printer clock).
    int GetEcfNationalCode(std::string* code, std::string* fileName);
    // InterfaceCore::SupportsTaggedJournalReport: 1 when the printer takes the tagged journal
    // reading (0941), else 0. Below firmware 297 it does not; from there the printer is asked
    // once per process (0921 with the generation class limit) and its answer kept.
    int SupportsTaggedJournalReport(int* supported);

private:
    session::InterfaceCore& session_;
};

}  // namespace queries
