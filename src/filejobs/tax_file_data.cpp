#include "filejobs/tax_file_data.h"

#include <climits>
#include <string_view>

#include "core/argument_validator.h"
#include "core/text_helpers.h"
#include "salesjournal/sales_journal.h"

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

// The widest value each SPED number may take, in argument order: the cash register (C400's
// ECF_CX, three digits), the taxed items' tax situation (CST_ICMS, three) and the sales' CFOP
// (four), both in C470 and C490; the fourth is kept as a 32-bit number.
constexpr std::array<int32_t, 4> kSpedMaxima = {999, 999, 9999, INT32_MAX};

// The text of the second and third SPED numbers: the digits among their first five characters
// ("12.3-45" is 123), so that a code written with its dots still reads.
std::string SpedCodeDigits(const char* text) {
    std::string digits = std::string(text).substr(0, kSpedDigitsFrom);
    core::KeepDigits(digits);
    return digits;
}

// One SPED number: an empty or missing text is "not given", 0. Otherwise it must be a number its
// field can hold, and not negative ("-5" is no cash register, rather than 5); a text with no
// digit to read or with a '|' names none. The two codes are read from the digits among their
// first five characters, unless a '|' or a minus before them says the text is something else.
// 0 with the value, or 1 with the failure in the validator.
int ReadSpedNumber(core::ArgumentValidator& validator, int argument, const char* text,
                   int32_t& value) {
    value = 0;
    if (text == nullptr || text[0] == '\0') return 0;
    const core::NumberRange range{kSpedMaxima[static_cast<size_t>(argument - 1)], false};
    const bool code = argument == 2 || argument == 3;
    const std::string_view given(text);
    const size_t lead = given.find_first_not_of(" \t\n\v\f\r");
    const bool readAsGiven = !code || given.find('|') != std::string_view::npos ||
                             (lead != std::string_view::npos && given[lead] == '-');
    // Read as given, such a code fails as the reader fails it.
    if (readAsGiven) return validator.CheckNumber(argument, text, range, value);
    return validator.CheckNumber(argument, SpedCodeDigits(text).c_str(), range, value);
}

}  // namespace

int StoreSintegraData(session::InterfaceCore& session, const std::array<const char*, 11>& texts) {
    for (size_t i : {kNameArgument, kCityArgument, kStateArgument}) {
        if (texts[i][0] == '\0') return 1;
    }
    for (size_t i = 0; i < texts.size(); ++i) {
        session.taxFileData.sintegra[kSintegraStorageOf[i]] =
            std::string(texts[i]).substr(0, kSintegraArgumentWidths[i]);
    }
    return 0;
}

int StoreSpedData(session::InterfaceCore& session, const char* t1, const char* t2, const char* t3,
                  const char* t4, const char* t5) {
    auto text = [](const char* t) { return t != nullptr ? std::string(t) : std::string(); };
    core::ArgumentValidator validator;
    std::array<int32_t, 4> numbers{};
    const std::array<const char*, 4> given = {t1, t2, t3, t4};
    for (size_t i = 0; i < given.size(); ++i) {
        if (ReadSpedNumber(validator, static_cast<int>(i + 1), given[i], numbers[i]) != 0) {
            session.Refuse(validator.Refused());
            return 1;
        }
    }
    if (text(t5).substr(0, kSpedTextChars).find_first_of("|\r\n") != std::string::npos) {
        session.Refuse(core::Refusal::OfArgument(core::kArgumentBadText, kSpedTextArgument));
        return 1;
    }
    session::TaxFileData& data = session.taxFileData;
    data.spedNumbers = numbers;
    data.spedText = text(t5).substr(0, kSpedTextChars);
    return 0;
}

int ConfigurePafEcfData(session::InterfaceCore& session, const std::array<const char*, 8>& texts,
                        SalesJournal* journal) {
    for (size_t i = 0; i < texts.size(); ++i) {
        if (texts[i] == nullptr) {
            session.Refuse(
                core::Refusal::OfArgument(core::kArgumentMissing, kPafArgumentNumbers[i]));
            return 1;
        }
    }
    JournalPafTexts paf;
    for (size_t i = 0; i < texts.size(); ++i)
        paf[i] = std::string(texts[i]).substr(0, kPafWidths[i]);
    session.taxFileData.paf = paf;
    if (journal != nullptr && session.config.PAFECF && session.ResolvePrinterFolder())
        journal->SetPafData(paf);
    return 0;
}

}  // namespace jobs
