#pragma once
// The configuration commands of a printer of the second command set (DKR/ECF): one operation per
// command, each building the command's texts in order and running it once. A number out of its
// range (0x0A00 + the argument's number), or a code or number text longer than the printer's field
// or holding a '|' (0x0900 + it), is refused before anything is sent, result 1, the argument named
// as the second set's entry point numbers it; a printed text longer than its field is cut.

#include <string>
#include <vector>

#include "session/interface_core.h"

namespace queries {

class DkrEcfConfiguration {
public:
    explicit DkrEcfConfiguration(session::InterfaceCore& session) : session_(session) {}

    int ConfigureApplicationMessage(const char* text);
    int ConfigureDaylightSaving(int state);
    int ConfigureTaxRate(int position, const char* type, int rate);
    // Six switches 0..3 each: 0 and 1 go out as empty texts, 2 and 3 as their digit.
    int EnableFinancial(const int (&switches)[6]);
    int DisableFinancial(const int (&switches)[6]);
    int ConfigurePaymentMethod(int position, const char* description, int linked);
    int ConfigureNonFiscalTotalizer(int position, const char* description, const char* type);
    int ConfigureManagerReport(int position, const char* description);
    int ConfigureAuthorityPublicKey(const char* part1, const char* part2);
    int ConfigureTransferAddress(const char* address);
    int ConfigureStore(const char* store);
    int ConfigureEcfNumber(const char* number);
    int ConfigureUserInformation(const char* line1, const char* line2, const char* line3);
    int ConfigureAuthenticationCount(const char* text);
    int ConfigureTaxIds(const char* cnpj, const char* ie, const char* im, const char* t4,
                        const char* t5, int number, const char* t7);
    int ConfigureCurrencySymbol(const char* symbol);
    int ConfigureClock(const char* date, const char* time, const char* flag);
    // The id goes out without its '.', '-' and '/'.
    int ConfigureConsumerData(const char* id, const char* name, const char* address);
    int ConfigureOperator(const char* name);
    int ConfigureGrandTotalCoding(const char* coding);
    int EnterTechnicalMode(const char* date, const char* time, const char* flag, const char* text);
    int LeaveTechnicalMode();
    int LeaveTechnicalModeWithData(const char* const (&texts)[6]);

    // The parameters of one command as they are gathered; the first refusal sticks.
    class Fields {
    public:
        explicit Fields(session::InterfaceCore& session) : session_(session) {}
        // A number in min..max as decimal text ("%04d" with zeroPad 4), argument number given.
        Fields& Number(long value, int argument, long min, long max, int zeroPad = 0);
        Fields& Text(std::string text) {
            texts.push_back(std::move(text));
            return *this;
        }
        // A printed caller's text (argument number given): cut to width, into code page 850, a
        // '|' made a blank.
        Fields& Printed(const char* value, int argument, size_t width);
        // A caller's code or number text sent unchanged; longer than width, or holding '|', is
        // refused.
        Fields& Code(const char* value, int argument, size_t width);

        std::vector<std::string> texts;
        int refused = 0;  // 0, or the operation's result (1)

    private:
        bool Present(const char* value, int argument);
        // The first refusal of the command's fields: stored, and the ones after it not checked.
        void Refuse(const core::Refusal& refusal);
        session::InterfaceCore& session_;
    };

private:
    int Send(int index, const Fields& fields);
    int Financial(int index, const int (&switches)[6]);

    session::InterfaceCore& session_;
};

}  // namespace queries
