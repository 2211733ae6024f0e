// The numbers the ordinary entry points take as texts, on the native printer and on the printer of
// the second command set: each goes out as its leading digits ("12abc" is 12) or the call is
// refused with nothing sent; a text with no leading digit, a '|' or a minus sign is always
// refused, and no number ever reaches the printer as another one (a value past 32 bits wrapped,
// cut or held to a bound). A field the caller may leave empty keeps its meaning.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "e2e/dkr_ecf_usb_session.h"

namespace e2e {
namespace {

// What a document the row's call works in needs before it runs.
enum class Need { kNothing, kCoupon, kReceipt };

// One number argument of one entry point.
struct Row {
    const char* name;
    Need need;
    std::function<int(const char*)> call;
    // What an empty text sends where the field may be left empty (nullptr: it is refused).
    const char* emptyNative = nullptr;
    const char* emptySecondSet = nullptr;
    // False where the second set's command has no field for this argument.
    bool secondSetCarries = true;
    // A number both sets take in this field, which shows where the field travels.
    const char* marker = "432";
};

const char* const kTexts[] = {"",           "abc",        "1|00",        "-500",
                              "2147483648", "4294967396", "99999999999", "12abc"};

// The digits the one reader takes from a text, and whether the text is a number at all.
bool LeadingDigits(const std::string& text, std::string& digits) {
    if (text.find('|') != std::string::npos) return false;
    std::size_t i = text.find_first_not_of(" \t");
    if (i == std::string::npos) return false;
    if (text[i] == '-') return false;
    if (text[i] == '+') ++i;
    const std::size_t end = text.find_first_not_of("0123456789", i);
    digits = text.substr(i, (end == std::string::npos ? text.size() : end) - i);
    return !digits.empty();
}

// The same text, or the same number with leading zeros of a fixed-width field ("0432" is 432).
bool SameNumber(const std::string& field, const std::string& digits) {
    if (field == digits) return true;
    const auto bare = [](const std::string& t) {
        const std::size_t i = t.find_first_not_of('0');
        return i == std::string::npos ? std::string("0") : t.substr(i);
    };
    const bool numeric = !field.empty() && !digits.empty() &&
                         field.find_first_not_of("0123456789") == std::string::npos &&
                         digits.find_first_not_of("0123456789") == std::string::npos;
    return numeric && bare(field) == bare(digits);
}

// A request as the printer received it: its command code, then its fields.
using Request = std::vector<std::string>;

// The table itself, run against whichever printer the fixture holds.
template <class Session>
class NumberArguments : public Session {
protected:
    using Session::emulator;

    virtual bool SecondSet() const = 0;
    virtual std::vector<Request> Wire() = 0;

    template <class Fn>
    Fn* Export(const char* name) {
        return Session::template Export<Fn>(name);
    }

    void Prepare(Need need) {
        LOAD_EXPORT(TAVRO_Fiscal_Cancelar_Cupom)();
        LOAD_EXPORT(TAVRO_NaoFiscal_Cancelar_Comprovante)();
        LOAD_EXPORT(TAVRO_NaoFiscal_Fechar_Relatorio_Gerencial)(0);
        LOAD_EXPORT(TAVRO_NaoFiscal_Fechar_CCD)(0);
        if (need == Need::kCoupon) {
            ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Abrir_Cupom)("", "", "", "", 0), 0);
            ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Vender_Item)("1", "Pao", "1000", 3, "un", "1000", 2,
                                                            "F", 1),
                      0);
        } else if (need == Need::kReceipt) {
            ASSERT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Abrir_Comprovante)("", "", "", "", 0), 0);
            ASSERT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Vender_Item)("01", "1000", 2), 0);
        }
    }

    std::vector<Row> Rows() {
        const Need c = Need::kCoupon, r = Need::kReceipt, n = Need::kNothing;
        return {
            {"Fiscal_Vender_Item quantity", c,
             [this](const char* t) {
                 return LOAD_EXPORT(TAVRO_Fiscal_Vender_Item)("2", "Leite", t, 3, "un", "250", 2,
                                                              "F", 1);
             }},
            {"Fiscal_Vender_Item price", c,
             [this](const char* t) {
                 return LOAD_EXPORT(TAVRO_Fiscal_Vender_Item)("2", "Leite", "1000", 3, "un", t, 2,
                                                              "F", 1);
             }},
            {"Fiscal_Vender_Item_AD quantity", c,
             [this](const char* t) {
                 return LOAD_EXPORT(TAVRO_Fiscal_Vender_Item_AD)("2", "Leite", t, 3, "un", "250", 2,
                                                                 "F", 1, 1, 1);
             }},
            {"Fiscal_Vender_Item_AD price", c,
             [this](const char* t) {
                 return LOAD_EXPORT(TAVRO_Fiscal_Vender_Item_AD)("2", "Leite", "1000", 3, "un", t,
                                                                 2, "F", 1, 1, 1);
             }},
            {"Fiscal_Vender_ItemEX price", c,
             [this](const char* t) {
                 return LOAD_EXPORT(TAVRO_Fiscal_Vender_ItemEX)("2", "Leite", "1000", 3, "un", t, 2,
                                                                "F", 1, 0);
             }},
            {"Fiscal_Pagamento amount", c,
             [this](const char* t) {
                 return LOAD_EXPORT(TAVRO_Fiscal_Pagamento)("01", t, 2, "", "");
             }},
            {"Fiscal_Desconto_Acrescimo_Item value", c,
             [this](const char* t) {
                 return LOAD_EXPORT(TAVRO_Fiscal_Desconto_Acrescimo_Item)(t, 2, 1, 0);
             }},
            {"Fiscal_Desconto_Acrescimo_ItemEX item", c,
             [this](const char* t) {
                 return LOAD_EXPORT(TAVRO_Fiscal_Desconto_Acrescimo_ItemEX)(t, "10", 2, 1, 0);
             }},
            {"Fiscal_Desconto_Acrescimo_ItemEX value", c,
             [this](const char* t) {
                 return LOAD_EXPORT(TAVRO_Fiscal_Desconto_Acrescimo_ItemEX)("1", t, 2, 1, 0);
             }},
            {"Fiscal_Desconto_Acrescimo_Subtotal value", c,
             [this](const char* t) {
                 return LOAD_EXPORT(TAVRO_Fiscal_Desconto_Acrescimo_Subtotal)(t, 2, 1, 0);
             }},
            {"Fiscal_Cancelar_Item item", c,
             [this](const char* t) { return LOAD_EXPORT(TAVRO_Fiscal_Cancelar_Item)(t); }},
            {"Fiscal_Cancelar_Desconto_Acrescimo_ItemEX item", c,
             [this](const char* t) {
                 return LOAD_EXPORT(TAVRO_Fiscal_Cancelar_Desconto_Acrescimo_ItemEX)(t, 1);
             },
             "", "0"},
            {"Fiscal_Cancelar_Item_Parcial item", c,
             [this](const char* t) {
                 return LOAD_EXPORT(TAVRO_Fiscal_Cancelar_Item_Parcial)(t, "500", 3);
             }},
            {"Fiscal_Cancelar_Item_Parcial quantity", c,
             [this](const char* t) {
                 return LOAD_EXPORT(TAVRO_Fiscal_Cancelar_Item_Parcial)("1", t, 3);
             }},
            {"NaoFiscal_Vender_Item totalizer", r,
             [this](const char* t) {
                 return LOAD_EXPORT(TAVRO_NaoFiscal_Vender_Item)(t, "250", 2);
             },
             nullptr, nullptr, true, "23"},
            {"NaoFiscal_Vender_Item amount", r,
             [this](const char* t) {
                 return LOAD_EXPORT(TAVRO_NaoFiscal_Vender_Item)("01", t, 2);
             }},
            {"NaoFiscal_Desconto_Acrescimo_Item value", r,
             [this](const char* t) {
                 return LOAD_EXPORT(TAVRO_NaoFiscal_Desconto_Acrescimo_Item)(t, 2, 1, 0);
             }},
            {"NaoFiscal_Desconto_Acrescimo_ItemEX item", r,
             [this](const char* t) {
                 return LOAD_EXPORT(TAVRO_NaoFiscal_Desconto_Acrescimo_ItemEX)(t, "10", 2, 1, 0);
             }},
            {"NaoFiscal_Desconto_Acrescimo_ItemEX value", r,
             [this](const char* t) {
                 return LOAD_EXPORT(TAVRO_NaoFiscal_Desconto_Acrescimo_ItemEX)("1", t, 2, 1, 0);
             }},
            {"NaoFiscal_Desconto_Acrescimo_Subtotal value", r,
             [this](const char* t) {
                 return LOAD_EXPORT(TAVRO_NaoFiscal_Desconto_Acrescimo_Subtotal)(t, 2, 1, 0);
             }},
            {"NaoFiscal_Pagamento amount", r,
             [this](const char* t) {
                 return LOAD_EXPORT(TAVRO_NaoFiscal_Pagamento)("01", t, 2, "", "");
             }},
            {"NaoFiscal_Cancelar_Item item", r,
             [this](const char* t) { return LOAD_EXPORT(TAVRO_NaoFiscal_Cancelar_Item)(t); }},
            {"NaoFiscal_Cancelar_Desconto_Acrescimo_ItemEX item", r,
             [this](const char* t) {
                 return LOAD_EXPORT(TAVRO_NaoFiscal_Cancelar_Desconto_Acrescimo_ItemEX)(t, 1);
             },
             "", "0"},
            {"NaoFiscal_Cancelar_Pagamento amount", r,
             [this](const char* t) {
                 return LOAD_EXPORT(TAVRO_NaoFiscal_Cancelar_Pagamento)("01", "02", t, 2);
             }},
            {"NaoFiscal_Abrir_CCD amount", n,
             [this](const char* t) {
                 return LOAD_EXPORT(TAVRO_NaoFiscal_Abrir_CCD)("03", t, 2, "1");
             },
             nullptr, nullptr, false},
            {"NaoFiscal_Abrir_CCD installments", n,
             [this](const char* t) {
                 return LOAD_EXPORT(TAVRO_NaoFiscal_Abrir_CCD)("03", "2000", 2, t);
             },
             "", "0", true, "23"},
            {"NaoFiscal_Abrir_Relatorio_Gerencial report", n,
             [this](const char* t) {
                 return LOAD_EXPORT(TAVRO_NaoFiscal_Abrir_Relatorio_Gerencial)(t);
             },
             nullptr, nullptr, true, "23"},
            {"NaoFiscal_Cancelar_CCD amount", n,
             [this](const char* t) {
                 return LOAD_EXPORT(TAVRO_NaoFiscal_Cancelar_CCD)("03", t, 2, "1", "5");
             },
             "", "", false},
            {"NaoFiscal_Cancelar_CCD installments", n,
             [this](const char* t) {
                 return LOAD_EXPORT(TAVRO_NaoFiscal_Cancelar_CCD)("03", "2000", 2, t, "5");
             },
             "", "", false},
            {"NaoFiscal_Cancelar_CCD coo", n,
             [this](const char* t) {
                 return LOAD_EXPORT(TAVRO_NaoFiscal_Cancelar_CCD)("03", "2000", 2, "1", t);
             },
             ""},
            {"NaoFiscal_Sangria amount", n,
             [this](const char* t) { return LOAD_EXPORT(TAVRO_NaoFiscal_Sangria)(t, 2); }},
            {"NaoFiscal_Fundo_Troco amount", n,
             [this](const char* t) { return LOAD_EXPORT(TAVRO_NaoFiscal_Fundo_Troco)(t, 2); }},
            {"Config_Aliquota rate", n,
             [this](const char* t) { return LOAD_EXPORT(TAVRO_Config_Aliquota)(t, 1); }},
            {"Config_Forma_Pagamento position", n,
             [this](const char* t) {
                 return LOAD_EXPORT(TAVRO_Config_Forma_Pagamento)(1, t, "Vale");
             },
             nullptr, nullptr, true, "19"},
            {"Obter_Informacao_Item item", c,
             [this](const char* t) {
                 static char out[4096];
                 return LOAD_EXPORT(TAVRO_Obter_Informacao_Item)(t, out);
             }},
            // Settings of the native printer alone (the second set refuses them unsent).
            {"Config_Espaco_Entre_Documentos lines", n,
             [this](const char* t) { return LOAD_EXPORT(TAVRO_Config_Espaco_Entre_Documentos)(t); },
             nullptr, nullptr, false},
            {"Config_Espaco_Entre_Linhas spacing", n,
             [this](const char* t) { return LOAD_EXPORT(TAVRO_Config_Espaco_Entre_Linhas)(t); },
             nullptr, nullptr, false},
            {"Delete_Vat position", n,
             [this](const char* t) { return LOAD_EXPORT(TAVRO_Delete_Vat)(t); }, nullptr, nullptr,
             false},
            {"Delete_Manager_Report position", n,
             [this](const char* t) { return LOAD_EXPORT(TAVRO_Delete_Manager_Report)(t); }, nullptr,
             nullptr, false},
            {"Delete_Payment position", n,
             [this](const char* t) { return LOAD_EXPORT(TAVRO_Delete_Payment)(t); }, nullptr,
             nullptr, false},
            {"Delete_Non_Fiscal position", n,
             [this](const char* t) { return LOAD_EXPORT(TAVRO_Delete_Non_Fiscal)(t); }, nullptr,
             nullptr, false},
            {"Config_Decimal_Places quantity", n,
             [this](const char* t) { return LOAD_EXPORT(TAVRO_Config_Decimal_Places)(t, "2"); },
             nullptr, nullptr, false},
            {"Config_Decimal_Places price", n,
             [this](const char* t) { return LOAD_EXPORT(TAVRO_Config_Decimal_Places)("3", t); },
             nullptr, nullptr, false},
        };
    }

    // The first request that carries the field, with the field given another text.
    static bool FindField(const std::vector<Request>& wire, const std::string& field,
                          std::size_t& request, std::size_t& at) {
        for (request = 0; request < wire.size(); ++request) {
            const Request& q = wire[request];
            const auto it = std::find_if(
                q.begin() + 1, q.end(), [&](const std::string& f) { return SameNumber(f, field); });
            if (it != q.end()) {
                at = static_cast<std::size_t>(it - q.begin());
                return true;
            }
        }
        return false;
    }

    static std::string Shown(const std::vector<Request>& wire) {
        std::string out;
        for (const Request& q : wire) {
            out += "\n  " + q[0];
            for (std::size_t i = 1; i < q.size(); ++i) out += " [" + q[i] + "]";
        }
        return out;
    }

    void RunTable() {
        for (const Row& row : Rows()) {
            SCOPED_TRACE(row.name);
            // The marker shows where the row's number travels.
            Prepare(row.need);
            if (this->HasFatalFailure()) return;
            emulator().ClearFrames();
            row.call(row.marker);
            const std::vector<Request> base = Wire();
            std::size_t request = 0, at = 0;
            const bool carried = FindField(base, row.marker, request, at);
            if (!SecondSet() || row.secondSetCarries) {
                ASSERT_TRUE(carried) << "the marker never reached the printer: " << Shown(base);
            }
            for (const char* text : kTexts) {
                SCOPED_TRACE(std::string("text \"") + text + "\"");
                Prepare(row.need);
                if (this->HasFatalFailure()) return;
                emulator().ClearFrames();
                const int result = row.call(text);
                const std::vector<Request> wire = Wire();
                std::string digits;
                const bool isNumber = LeadingDigits(text, digits);
                const char* empty = SecondSet() ? row.emptySecondSet : row.emptyNative;
                const bool emptyKept = *text == '\0' && empty != nullptr;
                if (emptyKept) digits = empty;
                if (wire.empty()) {
                    EXPECT_NE(result, 0) << "nothing sent, yet a success";
                    EXPECT_FALSE(emptyKept) << "an empty field that keeps its meaning refused";
                    continue;
                }
                if (!isNumber && !emptyKept) {
                    ADD_FAILURE() << "sent although it is no number: " << Shown(wire);
                    continue;
                }
                if (!carried) continue;
                // Every request of the command carries the number as its leading digits.
                const Request& shape = base[request];
                bool sent = false;
                for (const Request& q : wire) {
                    if (q[0] != shape[0] || q.size() != shape.size()) continue;
                    EXPECT_TRUE(SameNumber(q[at], digits))
                        << q[at] << " is not " << digits << Shown(wire);
                    sent = true;
                }
                EXPECT_TRUE(sent) << "not sent as " << digits << ": " << Shown(wire);
            }
        }
    }
};

class NativeNumberArguments : public NumberArguments<PrinterSession> {
protected:
    bool SecondSet() const override { return false; }
    std::vector<Request> Wire() override {
        std::vector<Request> out;
        for (const LoggedFrame& f : emulator().Received("COM1")) {
            if (f.kind != "native") continue;
            Request q{NativeCommandOf(f.bytes)};
            for (std::string& field : NativeParamsOf(f.bytes)) q.push_back(std::move(field));
            out.push_back(q);
        }
        return out;
    }
};

class SecondSetNumberArguments : public NumberArguments<DkrEcfUsbSession> {
protected:
    bool SecondSet() const override { return true; }
    std::vector<Request> Wire() override {
        std::vector<Request> out;
        for (const std::string& line : Requests()) {
            Request q{line.substr(0, 2)};
            std::string rest = line.size() > 3 ? line.substr(3) : std::string();
            for (std::size_t at = 0; at < rest.size();) {
                const std::size_t bar = rest.find_first_of("|&", at);  // '&' joins a pair
                q.push_back(rest.substr(at, (bar == std::string::npos ? rest.size() : bar) - at));
                if (bar == std::string::npos) break;
                at = bar + 1;
            }
            out.push_back(q);
        }
        return out;
    }
};

TEST_F(NativeNumberArguments, EachNumberGoesAsItsLeadingDigitsOrNothingIsSent) { RunTable(); }

TEST_F(SecondSetNumberArguments, EachNumberGoesAsItsLeadingDigitsOrNothingIsSent) { RunTable(); }

}  // namespace
}  // namespace e2e
