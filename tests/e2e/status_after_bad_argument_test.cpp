// A call refused for its argument sends nothing and stores its parameter-error word. The status
// words keep that word; the status bits and their message come from the printer's status query
// and say nothing of it: on the native set the return code then reads 0000, on the second set it
// is the code of the printer's own last command (here a refusal the bad call did not cause).

#include <string>

#include "e2e/dkr_ecf_usb_session.h"
#include "e2e/printer_session.h"

namespace e2e {
namespace {

// An entry point of a fixture that is a template parameter's.
#define EXPORT_OF(entryPoint) this->template Export<decltype(entryPoint)>(#entryPoint)

template <class Session>
class BadArgument : public Session {
protected:
    std::string words_;  // TAVRO_Obter_Estado_Impressora: parameter-error word first, code last
    std::string code_, message_;  // TAVRO_Obter_Estado_ImpressoraEX

    // A close the printer refuses (no coupon open), then an item without its code.
    void SendABadArgument() {
        EXPECT_EQ(EXPORT_OF(TAVRO_Fiscal_Fechar_Cupom)(0, 0), 1);
        EXPECT_EQ(
            EXPORT_OF(TAVRO_Fiscal_Vender_Item)(nullptr, "Pao", "1000", 3, "un", "100", 2, "F", 1),
            1);
        char words[64] = {};
        EXPECT_EQ(EXPORT_OF(TAVRO_Obter_Estado_Impressora)(words), 0);
        words_ = words;
        char printer[40] = {}, fiscal[40] = {}, code[16] = {}, message[256] = {};
        EXPECT_EQ(EXPORT_OF(TAVRO_Obter_Estado_ImpressoraEX)(printer, fiscal, code, message), 0);
        code_ = code;
        message_ = message;
        EXPECT_EQ(words_.substr(0, 4), "0101") << "argument 1 missing: " << words_;
    }
};

using NativeBadArgument = BadArgument<PrinterSession>;
using DkrEcfBadArgument = BadArgument<DkrEcfUsbSession>;

TEST_F(NativeBadArgument, TheBitsReadNoError) {
    SendABadArgument();
    EXPECT_EQ(words_.substr(16), "0000") << words_;
    EXPECT_EQ(code_, "0000");
    EXPECT_EQ(message_, "Resultado sem erro");
}

TEST_F(DkrEcfBadArgument, TheBitsReadThePrintersLastCode) {
    SendABadArgument();
    EXPECT_EQ(code_, "0101") << "the refused close before it";
    EXPECT_EQ(message_, "Comando invalido para o estado atual");
}

}  // namespace
}  // namespace e2e
