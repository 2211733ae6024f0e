#pragma once
// The data of a printer of the second command set (DKR/ECF): the data query and its pair form,
// the memory images fetched block by block into files, the command-set version, the NFC-e XML
// texts, the non-fiscal table, and the look-ups and coupon lines built from data queries.
//
// Every image is written under a temporary name and put in place only once its last block is in:
// a download that fails half way leaves no partial image under the caller's name.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "session/interface_core.h"

namespace queries {

class DkrEcfData {
public:
    // Bytes of a type-4 detail-memory image that go to its "_0" part file; each later part takes
    // as many again.
    static constexpr uint64_t kFirstPartBytes = 3330277484ULL;

    explicit DkrEcfData(session::InterfaceCore& session, uint64_t firstPartBytes = kFirstPartBytes)
        : session_(session), firstPartBytes_(firstPartBytes) {}

    // The data query: the answer without its last '|'. A null output stores the argument-error
    // word of argument 3.
    int GetData(int index, const char* selector, std::string* out);
    // Index 99 with the selector "a&b": the answer as it came, its last '|' kept.
    int GetDataPair(int a, int b, std::string& out);

    // The memory images. type and the range texts go to the printer as given, except the
    // fiscal-memory image by dates (type 1), which is sent as a range of record numbers (type 2).
    int GetBasicSoftwareBinary(const char* file);
    int GetFiscalMemoryBinary(int type, const char* start, const char* end, const char* file);
    // A first block ending in '8' announces a partitioned image: three part files beside the
    // name ("<name less its last four characters>_0.MFD", "_1.MFD", "_2.MFD").
    // onBlock, when given, sees each block once it is written (the first is the stream header).
    int GetJournalMemoryBinary(int type, const char* start, const char* end, const char* file,
                               const std::function<void(std::string_view)>& onBlock = {});
    // The file that holds the start of the last detail-memory image written: the name given, or
    // its "_0.MFD" part.
    const std::string& DetailImageFile() const { return detailImageFile_; }
    int GetTransferDataBinary(int type, const char* start, const char* end, const char* file);
    int GetCouponXml(int type, const char* start, const char* end, const char* file);

    int GetCommandSetVersion(int number, std::string* first, std::string* second);
    int GetNfceXml(const char* firstFile, const char* secondFile);
    // 30 rows of 36 characters.
    int GetNonFiscalTable(std::string& out);
    // The tax type letter and the number of the printer's rate equal to rate ("1800" for 18.00).
    int FindTaxRateCode(std::string_view rate, std::string& out);
    // The number of the printer's payment method named exactly `description` (case and all):
    // 0 with the number, or 0 with `out` empty when no method has that name; 1 when the query
    // failed.
    int FindPaymentMethod(std::string_view description, std::string& out);
    // The state programmes' coupon lines, appended to text; nothing when a query fails.
    void BuildMinasLegalLine(std::string& text);
    void BuildCupomManiaLine(std::string& text);

private:
    // Runs a block command from its first block to its last, handing each block to sink (false
    // stops the download). 0, or 1 after a failed block or sink.
    template <class Sink>
    int RunBlocks(int32_t index, std::vector<std::string> texts, Sink&& sink);
    // A ranged image into one file: the argument checks, then the blocks.
    int GetRangedImage(int32_t index, int maxType, int type, const char* start, const char* end,
                       const char* file);
    // The fiscal-memory records that the date range start..end covers; 1 when a query fails.
    int RecordRangeOfDates(const std::string& start, const std::string& end, long& first,
                           long& last);
    int RecordDay(long record, int& day);

    session::InterfaceCore& session_;
    uint64_t firstPartBytes_;
    std::string detailImageFile_;
};

}  // namespace queries
