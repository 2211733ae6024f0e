/*
 * Turns each configuration call into one printer command. A Fields object gathers the command's
 * parameter texts in order, checking each argument as it is appended. Send runs the command once,
 * unless a check has already refused. Number, Printed and Code each append at most one text, and a
 * failed check appends nothing. Only the first refusal is stored on the session; later fields in
 * the chain are still checked, but Send then sends nothing. Any link failure or nonzero printer
 * return code comes back as kResultFailed, and success as 0.
 */
#include "queries/dkr_ecf_configuration.h"

#include <algorithm>

#include "core/argument_validator.h"
#include "link/command_catalogue.h"
#include "queries/query_support.h"

namespace queries {
namespace {
namespace cat = printerlink::catalogue;
}  // namespace

// ---- fields ------------------------------------------------------------------------------------

void DkrEcfConfiguration::Fields::Refuse(const core::Refusal& refusal) {
    // Once a refusal is stored, later failing fields return here, so the session reports the
    // earliest bad argument of the chain.
    if (refused != 0) return;
    session_.Refuse(refusal, kResultFailed);
    refused = kResultFailed;
}

DkrEcfConfiguration::Fields& DkrEcfConfiguration::Fields::Number(long value, int argument, long min,
                                                                 long max, int zeroPad) {
    // The range is inclusive: with min 0 and max 1, values 0 and 1 pass and 2 is refused under the
    // given argument number, with no text appended.
    if (value < min || value > max) {
        Refuse(core::Refusal::OfArgument(core::kArgumentBadNumber, argument));
        return *this;
    }
    // zeroPad is a minimum width: 75 with zeroPad 4 gives "0075". The max bound keeps such values
    // to their width, since padding never cuts. Without padding, 7 goes out as "7".
    return Text(zeroPad > 0 ? Format("%0*ld", zeroPad, value) : std::to_string(value));
}

bool DkrEcfConfiguration::Fields::Present(const char* value, int argument) {
    // Only a null pointer counts as missing; an empty string passes and goes out as an empty
    // field.
    if (value != nullptr) return true;
    Refuse(core::Refusal::OfArgument(core::kArgumentMissing, argument));
    return false;
}

DkrEcfConfiguration::Fields& DkrEcfConfiguration::Fields::Printed(const char* value, int argument,
                                                                  size_t width) {
    if (!Present(value, argument)) return *this;
    // The text is cut before code-page translation, so width counts the caller's characters: a
    // 100-character text with width 84 keeps its first 84.
    std::string text = std::string(value).substr(0, width);
    session_.codePage.Translate(text);
    // '|' would end the parameter (this set cannot escape it): a printed text shows a blank.
    std::replace(text.begin(), text.end(), '|', ' ');
    return Text(std::move(text));
}

DkrEcfConfiguration::Fields& DkrEcfConfiguration::Fields::Code(const char* value, int argument,
                                                               size_t width) {
    if (!Present(value, argument)) return *this;
    std::string text(value);
    // A code holding '|' would shift the fields behind it: refused like one over its width.
    const bool bar = text.find('|') != std::string::npos;
    if (bar || text.size() > width) {
        // The refusal code packs kind and argument as kind * 256 + argument, so argument 2 gives
        // kArgumentBadText * 256 + 2. The explanation tells which of the two checks failed.
        Refuse(core::Refusal::Explained(core::kArgumentBadText * 256 + argument, argument,
                                        bar ? core::kRefusedBarInField : core::kRefusedPastField));
        return *this;
    }
    return Text(std::move(text));
}

// ---- operations --------------------------------------------------------------------------------

int DkrEcfConfiguration::Send(int index, const Fields& fields) {
    // A refused Fields never reaches the printer. Its stored result is returned, and the session
    // already holds the refusal.
    if (fields.refused != 0) return fields.refused;
    printerlink::DkrEcfParams params;
    // The texts go out in the order the chain appended them, which must match the command's
    // parameter order.
    params.text = fields.texts;
    printerlink::DkrEcfReply reply;
    const int r = RunDkrEcfCommand(session_, cat::kDkrEcfConfigurationGroup, index, params, reply);
    // A transport failure and a printer return code both give kResultFailed, so the result alone
    // cannot tell them apart.
    return r != 0 || reply.returnCode != 0 ? kResultFailed : 0;
}

int DkrEcfConfiguration::ConfigureApplicationMessage(const char* text) {
    // The text is reported as argument 2, as the printer's other message commands number it.
    return Send(cat::kDkrEcfConfigAppMessage, Fields(session_).Printed(text, 2, 84));
}

int DkrEcfConfiguration::ConfigureDaylightSaving(int state) {
    return Send(cat::kDkrEcfConfigDaylightSaving, Fields(session_).Number(state, 1, 0, 1));
}

int DkrEcfConfiguration::ConfigureTaxRate(int position, const char* type, int rate) {
    Fields f(session_);
    // The type must be a single character without '|'. The rate is zero-padded to four digits: 700
    // becomes "0700" and 1800 stays "1800".
    f.Number(position, 1, 0, 30).Code(type, 2, 1).Number(rate, 3, 0, 9999, 4);
    return Send(cat::kDkrEcfConfigTaxRate, f);
}

int DkrEcfConfiguration::Financial(int index, const int (&switches)[6]) {
    Fields f(session_);
    for (int i = 0; i < 6; ++i) {
        // 0 and 1 go as an empty field, 2 and 3 as their digit.
        const int s = switches[i];
        // Number appends the switch's digit first; for 0 or 1 the text just appended is then
        // emptied. Once refused, nothing is appended, so the refused check keeps back() from
        // touching an earlier switch's text. {0,2,1,3,0,0} gives "", "2", "", "3", "", "".
        f.Number(s, i + 1, 0, 3);
        if (f.refused == 0 && s < 2) f.texts.back().clear();
    }
    // Enable and disable share these texts and differ only in the command index.
    return Send(index, f);
}

int DkrEcfConfiguration::EnableFinancial(const int (&switches)[6]) {
    return Financial(cat::kDkrEcfConfigEnableFinancial, switches);
}

int DkrEcfConfiguration::DisableFinancial(const int (&switches)[6]) {
    return Financial(cat::kDkrEcfConfigDisableFinancial, switches);
}

int DkrEcfConfiguration::ConfigurePaymentMethod(int position, const char* description, int linked) {
    Fields f(session_);
    f.Number(position, 1, 0, 20).Printed(description, 2, 15).Number(linked, 3, 0, 1);
    return Send(cat::kDkrEcfConfigPayment, f);
}

int DkrEcfConfiguration::ConfigureNonFiscalTotalizer(int position, const char* description,
                                                     const char* type) {
    Fields f(session_);
    f.Number(position, 1, 0, 30).Printed(description, 2, 15).Code(type, 3, 1);
    return Send(cat::kDkrEcfConfigNonFiscalTotalizer, f);
}

int DkrEcfConfiguration::ConfigureManagerReport(int position, const char* description) {
    Fields f(session_);
    f.Number(position, 1, 0, 30).Printed(description, 2, 15);
    return Send(cat::kDkrEcfConfigManagerReport, f);
}

int DkrEcfConfiguration::ConfigureAuthorityPublicKey(const char* part1, const char* part2) {
    return Send(cat::kDkrEcfConfigPublicKey,
                Fields(session_).Code(part1, 1, 256).Code(part2, 2, 256));
}

int DkrEcfConfiguration::ConfigureTransferAddress(const char* address) {
    return Send(cat::kDkrEcfConfigTransferAddress, Fields(session_).Code(address, 1, 1024));
}

int DkrEcfConfiguration::ConfigureStore(const char* store) {
    return Send(cat::kDkrEcfConfigStore, Fields(session_).Code(store, 1, 4));
}

int DkrEcfConfiguration::ConfigureEcfNumber(const char* number) {
    return Send(cat::kDkrEcfConfigEcfNumber, Fields(session_).Code(number, 1, 3));
}

int DkrEcfConfiguration::ConfigureUserInformation(const char* line1, const char* line2,
                                                  const char* line3) {
    Fields f(session_);
    // All three lines are cut rather than refused: the first two to 40 characters, the third to
    // 120.
    f.Printed(line1, 1, 40).Printed(line2, 2, 40).Printed(line3, 3, 120);
    return Send(cat::kDkrEcfConfigUserInformation, f);
}

int DkrEcfConfiguration::ConfigureAuthenticationCount(const char* text) {
    return Send(cat::kDkrEcfConfigAuthorisedDocuments, Fields(session_).Code(text, 1, 256));
}

int DkrEcfConfiguration::ConfigureTaxIds(const char* cnpj, const char* ie, const char* im,
                                         const char* t4, const char* t5, int number,
                                         const char* t7) {
    Fields f(session_);
    f.Code(cnpj, 1, 14).Code(ie, 2, 20).Code(im, 3, 20).Code(t4, 4, 2).Code(t5, 5, 3);
    // Argument 6 has no range check. A negative number sends an empty field, and any other number
    // sends its decimal digits, so 12 gives "12".
    f.Text(number < 0 ? std::string() : std::to_string(number)).Code(t7, 7, 256);
    return Send(cat::kDkrEcfConfigCnpjIeIm, f);
}

int DkrEcfConfiguration::ConfigureCurrencySymbol(const char* symbol) {
    return Send(cat::kDkrEcfConfigCurrencySymbol, Fields(session_).Code(symbol, 1, 4));
}

int DkrEcfConfiguration::ConfigureClock(const char* date, const char* time, const char* flag) {
    return Send(cat::kDkrEcfConfigClock,
                Fields(session_).Code(date, 1, 8).Code(time, 2, 6).Code(flag, 3, 1));
}

int DkrEcfConfiguration::ConfigureConsumerData(const char* id, const char* name,
                                               const char* address) {
    Fields f(session_);
    if (id != nullptr) {
        std::string digits(id);
        // Only '.', '-' and '/' are removed, so "12.345.678/0001-90" becomes 14 digits and fits.
        // Spaces or other marks stay and count toward the 14.
        digits.erase(std::remove_if(digits.begin(), digits.end(),
                                    [](char c) { return c == '.' || c == '-' || c == '/'; }),
                     digits.end());
        f.Code(digits.c_str(), 1, 14);
    } else {
        // A null id still goes through Code, so it is refused as missing argument 1, like any
        // other field.
        f.Code(nullptr, 1, 14);
    }
    f.Printed(name, 2, 30).Printed(address, 3, 79);
    return Send(cat::kDkrEcfConfigConsumerFooter, f);
}

int DkrEcfConfiguration::ConfigureOperator(const char* name) {
    return Send(cat::kDkrEcfConfigOperator, Fields(session_).Printed(name, 1, 20));
}

int DkrEcfConfiguration::ConfigureGrandTotalCoding(const char* coding) {
    return Send(cat::kDkrEcfConfigGrandTotalCoding, Fields(session_).Code(coding, 1, 10));
}

int DkrEcfConfiguration::EnterTechnicalMode(const char* date, const char* time, const char* flag,
                                            const char* text) {
    Fields f(session_);
    f.Code(date, 1, 8).Code(time, 2, 6).Code(flag, 3, 1).Code(text, 4, 256);
    return Send(cat::kDkrEcfEnterIntervention, f);
}

int DkrEcfConfiguration::LeaveTechnicalMode() {
    // An empty Fields sends the command with no texts.
    return Send(cat::kDkrEcfLeaveIntervention, Fields(session_));
}

int DkrEcfConfiguration::LeaveTechnicalModeWithData(const char* const (&texts)[6]) {
    // One width per argument 1 to 6; each text goes out unchanged if it fits its width and holds
    // no '|'.
    static constexpr size_t kWidths[] = {6, 1, 8, 20, 3, 256};
    Fields f(session_);
    for (int i = 0; i < 6; ++i) f.Code(texts[i], i + 1, kWidths[i]);
    return Send(cat::kDkrEcfLeaveInterventionWithData, f);
}

}  // namespace queries
