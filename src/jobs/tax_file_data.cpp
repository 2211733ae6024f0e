/*
 * Checks tax file settings passed as C strings and stores them in the session: Sintegra texts cut
 * to their widths and reordered for storage, four SPED numbers with a short text, and eight
 * PAF-ECF texts, which also go to the sales journal when one is given. Each function returns 0 on
 * success and 1 on a refused argument. The SPED and PAF checks also set the session's last error
 * to the check code times 256 plus the argument number.
 */
#include "jobs/tax_file_data.h"

#include "core/argument_validator.h"
#include "core/text_helpers.h"
#include "jobs/sales_journal.h"
#include "queries/query_support.h"

namespace jobs {

namespace {

// Where each argument of TAVRO_Config_Dados_Sintegra is stored: the state comes before the
// postal code there.
constexpr std::array<size_t, 11> kSintegraStorageOf = {0, 1, 2, 3, 4, 5, 7, 6, 8, 9, 10};
constexpr size_t kNameArgument = 0, kCityArgument = 5, kStateArgument = 7;
constexpr size_t kSpedDigitsFrom = 5;
constexpr size_t kSpedTextChars = 2;
constexpr int kSpedTextArgument = 5;
// The eighth PAF-ECF text is reported as argument 10.
constexpr int kPafArgumentNumbers[8] = {1, 2, 3, 4, 5, 6, 7, 10};

long DigitsValue(const char* text) {
    // Only the first five characters count, and only the digits among them: "12.345678" becomes
    // "12.34" and then "1234".
    std::string digits = text != nullptr ? std::string(text).substr(0, kSpedDigitsFrom) : "";
    core::KeepDigits(digits);
    return queries::DecimalValue(digits);
}

}  // namespace

int StoreSintegraData(session::InterfaceCore& session, const std::array<const char*, 11>& texts) {
    for (size_t i : {kNameArgument, kCityArgument, kStateArgument}) {
        // Name, city and state must not be empty; on an empty one this returns 1 with nothing
        // stored and no error set.
        if (texts[i][0] == '\0') return 1;
    }
    for (size_t i = 0; i < texts.size(); ++i) {
        // Argument 6 is stored at position 7 and argument 7 at position 6; every other argument
        // keeps its own position.
        session.taxFileData.sintegra[kSintegraStorageOf[i]] =
            std::string(texts[i]).substr(0, kSintegraArgumentWidths[i]);
    }
    return 0;
}

int StoreSpedData(session::InterfaceCore& session, const char* t1, const char* t2, const char* t3,
                  const char* t4, const char* t5) {
    auto text = [](const char* t) { return t != nullptr ? std::string(t) : std::string(); };
    // Only the first two characters are checked, because only those are stored; a bar or line
    // break in them is refused as argument 5.
    if (text(t5).substr(0, kSpedTextChars).find_first_of("|\r\n") != std::string::npos) {
        session.SetLastError(core::kArgumentBadText * 256 + kSpedTextArgument, 0, 0, 0, 0);
        return 1;
    }
    session::TaxFileData& data = session.taxFileData;
    data.spedNumbers[0] = static_cast<int32_t>(queries::DecimalValue(text(t1)));
    data.spedNumbers[1] = static_cast<int32_t>(DigitsValue(t2));
    data.spedNumbers[2] = static_cast<int32_t>(DigitsValue(t3));
    data.spedNumbers[3] = static_cast<int32_t>(queries::DecimalValue(text(t4)));
    data.spedText = text(t5).substr(0, kSpedTextChars);
    return 0;
}

int ConfigurePafEcfData(session::InterfaceCore& session, const std::array<const char*, 8>& texts,
                        SalesJournal* journal) {
    for (size_t i = 0; i < texts.size(); ++i) {
        if (texts[i] == nullptr) {
            // A null text is reported under its argument number, so the eighth text is reported as
            // argument 10.
            session.SetLastError(core::kArgumentMissing * 256 + kPafArgumentNumbers[i], 0, 0, 0, 0);
            return 1;
        }
    }
    JournalPafTexts paf;
    for (size_t i = 0; i < texts.size(); ++i)
        paf[i] = std::string(texts[i]).substr(0, kPafWidths[i]);
    session.taxFileData.paf = paf;
    // The journal receives the texts only when PAF-ECF is configured and the printer folder
    // resolves, but the session keeps them in every case.
    if (journal != nullptr && session.config.PAFECF && session.ResolvePrinterFolder())
        journal->SetPafData(paf);
    return 0;
}

}  // namespace jobs
