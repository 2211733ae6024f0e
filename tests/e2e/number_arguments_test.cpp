// The numbers the entry points take as texts, on the native printer and on the printer of the
// second command set: each goes out whole as its leading digits ("12abc" is 12) or the call is
// refused with nothing sent; a text with no leading digit, a '|', a minus sign or a decimal mark
// between digits ("18,00" is no 18) is always refused, and no number ever reaches the printer as
// another one (a value past 32 bits wrapped, cut to a width or held to a bound; leading zeros
// never cut it short). A field the caller may leave empty keeps its meaning. The rows are the
// export table's number arguments: one with no row fails the table's own check.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/day_log.h"
#include "e2e/dkr_ecf_usb_session.h"

namespace e2e {
namespace {

// What a document the row's call works in needs before it runs.
enum class Need { kNothing, kCoupon, kReceipt };

// One number argument of one entry point.
struct Row {
    // The entry point and the argument's name as the export table gives them.
    std::string name;
    // The document Prepare opens before each call of this row: a coupon with one item sold, a
    // receipt with one item sold, or none at all.
    Need need;
    // Takes the text under test and returns the entry point's result. RunTable counts 0 as
    // success, so a call that sends nothing must return something other than 0.
    std::function<int(const char*)> call;
    // What an empty text sends where the field may be left empty (nullptr: it is refused).
    const char* emptyNative = nullptr;
    // Used in place of emptyNative when the fixture is the second set. "" means an empty text must
    // arrive as an empty field. "0" means it must arrive as 0. nullptr means the empty text must
    // be refused with nothing sent.
    const char* emptySecondSet = nullptr;
    // False where the second set's command has no field for this argument.
    bool secondSetCarries = true;
    // A number both sets take in this field, which shows where the field travels.
    const char* marker = "432";
    // False where the native printer has no command for the entry point (it refuses unsent).
    bool nativeCarries = true;
    // Numbers past the field's digits, refused with nothing sent rather than cut to them.
    std::vector<const char*> pastField = {};
};

// One int argument of one entry point: a flag (its kind in the export table is "b": any value but
// 0 is on, as 1 is) or a byte (its type note says it goes as one byte: a value past 0 to 255 is
// refused with nothing sent, never sent as its low byte).
enum class IntKind { kFlag, kByte };
// One row of RunIntTable. Unlike Row, it is fed ints rather than texts, and the name of each row
// must match an int argument that ExportTableIntArguments reads from the export table.
struct IntRow {
    std::string name;  // the entry point and the argument, as the export table gives them
    // Chooses which branch RunIntTable runs. A flag is checked by comparing what 1 and 0 send. A
    // byte is checked by refusing 256, -1, 300, INT_MAX and INT_MIN.
    IntKind kind;
    // Same meaning as Row::need: Prepare opens this document before every call of the row.
    Need need;
    // Receives the int under test, with the call's other arguments fixed.
    std::function<int(int)> call;
    // Only kByte rows read this, as the first value RunIntTable sends to prove that the byte gets
    // through. Barcode rows set it to 'A' and scanner rows set it to 1.
    int good = 1;  // a value a byte's field takes
    // False where the value does not reach that printer at once (it is kept, or the set has no
    // command for it).
    bool nativeCarries = true;
    // Where the row's carries flag for the running set is false, a byte row skips its "reached the
    // printer" check and a flag row skips its "1 and 0 differ" check. The refusal checks still
    // run.
    bool secondSetCarries = true;
};

// Each of these 16 texts is tried on every row. 2147483648 is INT_MAX + 1. 4294967396 is 2^32 +
// 100, so a value wrapped at 32 bits would arrive as 100. 0000000000000051000 is 19 characters
// long whose number is 51000, so cutting it to a width would lose digits. The texts with ',' or
// '.' must be refused as amounts with decimals.
const char* const kTexts[] = {"",           "abc",        "1|00",        "-500",
                              "2147483648", "4294967396", "99999999999", "12abc",
                              "18,00",      "10,50",      "10.50",       "1.000,00",
                              "1,500",      " 7,5",       "000000020",   "0000000000000051000"};

// The digits the one reader takes from a text, and whether the text is a number at all.
bool LeadingDigits(const std::string& text, std::string& digits) {
    // A '|' anywhere refuses the whole text, so "1|00" is not read as 1. The second set's Wire
    // splits fields on '|', so such a text would arrive as two fields.
    if (text.find('|') != std::string::npos) return false;
    // Leading blanks are skipped, so " 7,5" is judged from its '7'. A text that is empty or only
    // blanks has no position here and is no number.
    std::size_t i = text.find_first_not_of(" \t");
    if (i == std::string::npos) return false;
    // A minus sign right after the blanks refuses the text, so "-500" is never read as 500.
    if (text[i] == '-') return false;
    // One leading '+' is skipped. A text that is only "+" then has no digits and is refused at the
    // return.
    if (text[i] == '+') ++i;
    // The min keeps end inside the text when the digits run to its end. For "2147483648",
    // find_first_not_of gives npos, so end becomes 10.
    const std::size_t end = std::min(text.find_first_not_of("0123456789", i), text.size());
    // The digits keep any leading zeros, so "000000020" stays "000000020". SameNumber later
    // compares it to a field without those zeros.
    digits = text.substr(i, end - i);
    // Digits, a decimal mark and a digit: an amount with its decimals, never its leading digits.
    const bool decimals = end + 1 < text.size() && (text[end] == ',' || text[end] == '.') &&
                          std::isdigit(static_cast<unsigned char>(text[end + 1]));
    // Two examples. "12abc" gives "12" and true, because 'a' is no decimal mark. "18,00" gives
    // "18" but decimals is true, so the text is refused.
    return !digits.empty() && !decimals;
}

// The same text, or the same number with leading zeros of a fixed-width field ("0432" is 432).
bool SameNumber(const std::string& field, const std::string& digits) {
    // Equal texts match before the numeric test. This is how an empty field matches the "" that
    // emptyNative or emptySecondSet expects, since an empty string is never numeric below.
    if (field == digits) return true;
    // Strips leading zeros, and keeps a single "0" when nothing else is left. "0432" becomes "432"
    // and "000" becomes "0".
    const auto bare = [](const std::string& t) {
        const std::size_t i = t.find_first_not_of('0');
        return i == std::string::npos ? std::string("0") : t.substr(i);
    };
    // Both sides must be digits only. A field like "4a32" or an empty one therefore never matches
    // by value, only by equal text.
    const bool numeric = !field.empty() && !digits.empty() &&
                         field.find_first_not_of("0123456789") == std::string::npos &&
                         digits.find_first_not_of("0123456789") == std::string::npos;
    // "0000000000000051000" matches a field "51000" or "0051000". A field "1000" would not match,
    // because it is another number.
    return numeric && bare(field) == bare(digits);
}

// A request as the printer received it: its command code, then its fields.
using Request = std::vector<std::string>;

// The table itself, run against whichever printer the fixture holds.
template <class Session>
class NumberArguments : public Session {
protected:
    using Session::emulator;

    // Chooses which carries flag and which expected empty-field text RunTable and RunIntTable
    // apply.
    virtual bool SecondSet() const = 0;
    // Each request the printer received since the last ClearFrames, split into its command code at
    // index 0 and its fields after it. RunTable compares these field by field.
    virtual std::vector<Request> Wire() = 0;
    // Each request whole as the printer received it (the native set's extension included).
    virtual std::vector<std::string> Frames() = 0;

    // Looks up an entry point by name and casts it to the function type Fn. AddAdjustmentFlags
    // uses this to reach both families through one set of types.
    template <class Fn>
    Fn* Export(const char* name) {
        // The template keyword is needed because Session is a template parameter, so Export is a
        // dependent member template.
        return Session::template Export<Fn>(name);
    }

    // Closes whatever a previous row left open, then opens what this row needs. This order lets
    // every call start from the same state, whatever ran before it.
    void Prepare(Need need) {
        // These four close or cancel calls ignore their results. Usually there is nothing open,
        // and a refusal then is expected.
        LOAD_EXPORT(TAVRO_Fiscal_Cancelar_Cupom)();
        LOAD_EXPORT(TAVRO_NaoFiscal_Cancelar_Comprovante)();
        LOAD_EXPORT(TAVRO_NaoFiscal_Fechar_Relatorio_Gerencial)(0);
        LOAD_EXPORT(TAVRO_NaoFiscal_Fechar_CCD)(0);
        if (need == Need::kCoupon) {
            // An ASSERT fails only this void function. Callers check HasFatalFailure right after
            // Prepare and stop the part, because the printer's state is then unknown.
            ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Abrir_Cupom)("", "", "", "", 0), 0);
            ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Vender_Item)("1", "Pao", "1000", 3, "un", "1000", 2,
                                                            "F", 1),
                      0);
        } else if (need == Need::kReceipt) {
            // The receipt opens with one item on totalizer "01" for 1000, so that row calls such
            // as discount, payment and cancellation have something to act on.
            ASSERT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Abrir_Comprovante)("", "", "", "", 0), 0);
            ASSERT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Vender_Item)("01", "1000", 2), 0);
        }
    }

    // RunTable picks rows by their index in this vector. Changing the order or the count moves
    // rows between the four parts, but does not change what each row checks.
    std::vector<Row> Rows() {
        std::vector<Row> rows = OrdinaryRows();
        AddSecondSetRows(rows);
        return rows;
    }

    std::vector<Row> OrdinaryRows() {
        // Short aliases that keep the row lists readable. Only the row's need selects what Prepare
        // opens.
        const Need c = Need::kCoupon, r = Need::kReceipt, n = Need::kNothing;
        return {
            {"TAVRO_Fiscal_Vender_Item quantity", c,
             [this](const char* t) {
                 // Every argument except t is fixed. The marker 432 differs from each of them, so
                 // FindField finds the quantity's own field and not a neighbour.
                 return LOAD_EXPORT(TAVRO_Fiscal_Vender_Item)("2", "Leite", t, 3, "un", "250", 2,
                                                              "F", 1);
             }},
            {"TAVRO_Fiscal_Vender_Item unitPrice", c,
             [this](const char* t) {
                 return LOAD_EXPORT(TAVRO_Fiscal_Vender_Item)("2", "Leite", "1000", 3, "un", t, 2,
                                                              "F", 1);
             }},
            {"TAVRO_Fiscal_Vender_Item_AD quantity", c,
             [this](const char* t) {
                 return LOAD_EXPORT(TAVRO_Fiscal_Vender_Item_AD)("2", "Leite", t, 3, "un", "250", 2,
                                                                 "F", 1, 1, 1);
             }},
            {"TAVRO_Fiscal_Vender_Item_AD unitPrice", c,
             [this](const char* t) {
                 return LOAD_EXPORT(TAVRO_Fiscal_Vender_Item_AD)("2", "Leite", "1000", 3, "un", t,
                                                                 2, "F", 1, 1, 1);
             }},
            {"TAVRO_Fiscal_Vender_ItemEX unitPrice", c,
             [this](const char* t) {
                 return LOAD_EXPORT(TAVRO_Fiscal_Vender_ItemEX)("2", "Leite", "1000", 3, "un", t, 2,
                                                                "F", 1, 0);
             }},
            {"TAVRO_Fiscal_Pagamento amount", c,
             [this](const char* t) {
                 return LOAD_EXPORT(TAVRO_Fiscal_Pagamento)("01", t, 2, "", "");
             }},
            {"TAVRO_Fiscal_Desconto_Acrescimo_Item value", c,
             [this](const char* t) {
                 return LOAD_EXPORT(TAVRO_Fiscal_Desconto_Acrescimo_Item)(t, 2, 1, 0);
             }},
            {"TAVRO_Fiscal_Desconto_Acrescimo_ItemEX itemNumber", c,
             [this](const char* t) {
                 return LOAD_EXPORT(TAVRO_Fiscal_Desconto_Acrescimo_ItemEX)(t, "10", 2, 1, 0);
             }},
            {"TAVRO_Fiscal_Desconto_Acrescimo_ItemEX value", c,
             [this](const char* t) {
                 return LOAD_EXPORT(TAVRO_Fiscal_Desconto_Acrescimo_ItemEX)("1", t, 2, 1, 0);
             }},
            {"TAVRO_Fiscal_Desconto_Acrescimo_Subtotal value", c,
             [this](const char* t) {
                 return LOAD_EXPORT(TAVRO_Fiscal_Desconto_Acrescimo_Subtotal)(t, 2, 1, 0);
             }},
            {"TAVRO_Fiscal_Cancelar_Item itemNumber", c,
             [this](const char* t) { return LOAD_EXPORT(TAVRO_Fiscal_Cancelar_Item)(t); }},
            {"TAVRO_Fiscal_Cancelar_Desconto_Acrescimo_ItemEX itemNumber", c,
             [this](const char* t) {
                 // Its row gives "" for the native set and "0" for the second set. An empty item
                 // number keeps its meaning, and the expected field differs between the two sets.
                 return LOAD_EXPORT(TAVRO_Fiscal_Cancelar_Desconto_Acrescimo_ItemEX)(t, 1);
             },
             "", "0"},
            {"TAVRO_Fiscal_Cancelar_Item_Parcial itemNumber", c,
             [this](const char* t) {
                 return LOAD_EXPORT(TAVRO_Fiscal_Cancelar_Item_Parcial)(t, "500", 3);
             }},
            {"TAVRO_Fiscal_Cancelar_Item_Parcial quantity", c,
             [this](const char* t) {
                 return LOAD_EXPORT(TAVRO_Fiscal_Cancelar_Item_Parcial)("1", t, 3);
             }},
            {"TAVRO_NaoFiscal_Vender_Item totalizer", r,
             [this](const char* t) {
                 // The marker here is "23" instead of "432", given in the fifth place of the row.
                 // This row also refuses an empty text on both sets.
                 return LOAD_EXPORT(TAVRO_NaoFiscal_Vender_Item)(t, "250", 2);
             },
             nullptr, nullptr, true, "23"},
            {"TAVRO_NaoFiscal_Vender_Item amount", r,
             [this](const char* t) {
                 return LOAD_EXPORT(TAVRO_NaoFiscal_Vender_Item)("01", t, 2);
             }},
            {"TAVRO_NaoFiscal_Desconto_Acrescimo_Item value", r,
             [this](const char* t) {
                 return LOAD_EXPORT(TAVRO_NaoFiscal_Desconto_Acrescimo_Item)(t, 2, 1, 0);
             }},
            {"TAVRO_NaoFiscal_Desconto_Acrescimo_ItemEX itemNumber", r,
             [this](const char* t) {
                 return LOAD_EXPORT(TAVRO_NaoFiscal_Desconto_Acrescimo_ItemEX)(t, "10", 2, 1, 0);
             }},
            {"TAVRO_NaoFiscal_Desconto_Acrescimo_ItemEX value", r,
             [this](const char* t) {
                 return LOAD_EXPORT(TAVRO_NaoFiscal_Desconto_Acrescimo_ItemEX)("1", t, 2, 1, 0);
             }},
            {"TAVRO_NaoFiscal_Desconto_Acrescimo_Subtotal value", r,
             [this](const char* t) {
                 return LOAD_EXPORT(TAVRO_NaoFiscal_Desconto_Acrescimo_Subtotal)(t, 2, 1, 0);
             }},
            {"TAVRO_NaoFiscal_Pagamento amount", r,
             [this](const char* t) {
                 return LOAD_EXPORT(TAVRO_NaoFiscal_Pagamento)("01", t, 2, "", "");
             }},
            {"TAVRO_NaoFiscal_Cancelar_Item itemNumber", r,
             [this](const char* t) { return LOAD_EXPORT(TAVRO_NaoFiscal_Cancelar_Item)(t); }},
            {"TAVRO_NaoFiscal_Cancelar_Desconto_Acrescimo_ItemEX itemNumber", r,
             [this](const char* t) {
                 return LOAD_EXPORT(TAVRO_NaoFiscal_Cancelar_Desconto_Acrescimo_ItemEX)(t, 1);
             },
             "", "0"},
            {"TAVRO_NaoFiscal_Cancelar_Pagamento amount", r,
             [this](const char* t) {
                 return LOAD_EXPORT(TAVRO_NaoFiscal_Cancelar_Pagamento)("01", "02", t, 2);
             }},
            {"TAVRO_NaoFiscal_Abrir_CCD amount", n,
             [this](const char* t) {
                 // The false after the two nullptrs means the second set's command has no field
                 // for this amount. RunTable then checks only refusals and non-numbers on that
                 // set.
                 return LOAD_EXPORT(TAVRO_NaoFiscal_Abrir_CCD)("03", t, 2, "1");
             },
             nullptr, nullptr, false},
            {"TAVRO_NaoFiscal_Abrir_CCD installments", n,
             [this](const char* t) {
                 // Takes "23" as its marker. On the native set an empty installment count must
                 // arrive as an empty field, and on the second set as 0.
                 return LOAD_EXPORT(TAVRO_NaoFiscal_Abrir_CCD)("03", "2000", 2, t);
             },
             "", "0", true, "23"},
            {"TAVRO_NaoFiscal_Abrir_Relatorio_Gerencial reportNumber", n,
             [this](const char* t) {
                 // The report number uses the marker "23" and must be refused when empty on both
                 // sets.
                 return LOAD_EXPORT(TAVRO_NaoFiscal_Abrir_Relatorio_Gerencial)(t);
             },
             nullptr, nullptr, true, "23"},
            {"TAVRO_NaoFiscal_Cancelar_CCD amount", n,
             [this](const char* t) {
                 // The "" on both sets means an empty amount must arrive as an empty field. The
                 // second set's command still carries no amount field for the marker.
                 return LOAD_EXPORT(TAVRO_NaoFiscal_Cancelar_CCD)("03", t, 2, "1", "5");
             },
             "", "", false},
            {"TAVRO_NaoFiscal_Cancelar_CCD installments", n,
             [this](const char* t) {
                 return LOAD_EXPORT(TAVRO_NaoFiscal_Cancelar_CCD)("03", "2000", 2, t, "5");
             },
             "", "", false},
            {"TAVRO_NaoFiscal_Cancelar_CCD coo", n,
             [this](const char* t) {
                 // Only emptyNative is given. The native printer sends an empty COO as an empty
                 // field, while the second set must refuse it.
                 return LOAD_EXPORT(TAVRO_NaoFiscal_Cancelar_CCD)("03", "2000", 2, "1", t);
             },
             ""},
            {"TAVRO_NaoFiscal_Sangria amount", n,
             [this](const char* t) { return LOAD_EXPORT(TAVRO_NaoFiscal_Sangria)(t, 2); }},
            {"TAVRO_NaoFiscal_Fundo_Troco amount", n,
             [this](const char* t) { return LOAD_EXPORT(TAVRO_NaoFiscal_Fundo_Troco)(t, 2); }},
            {"TAVRO_Config_Aliquota rate", n,
             [this](const char* t) { return LOAD_EXPORT(TAVRO_Config_Aliquota)(t, 1); }},
            {"TAVRO_Config_Forma_Pagamento paymentNumber", n,
             [this](const char* t) {
                 // The marker is "19". The flag 1 and the name "Vale" differ from it, so the
                 // position's field is the one found.
                 return LOAD_EXPORT(TAVRO_Config_Forma_Pagamento)(1, t, "Vale");
             },
             nullptr, nullptr, true, "19"},
            {"TAVRO_Obter_Informacao_Item itemNumber", c,
             [this](const char* t) {
                 // The buffer is static, so it outlives the call and is shared by every call of
                 // this row. It receives the item query's answer, which this test does not read.
                 static char out[4096];
                 return LOAD_EXPORT(TAVRO_Obter_Informacao_Item)(t, out);
             }},
            {"TAVRO_Obter_Total_Jornada reductionCounter", n,
             [this](const char* t) {
                 static char counter[64], out[4096];
                 // The text is copied into a writable 64-byte buffer because the export takes a
                 // char*. The longest text in kTexts is 19 characters, so it fits.
                 std::snprintf(counter, sizeof counter, "%s", t);
                 // 'T' is the first argument of every call of this row. Only the counter varies.
                 return LOAD_EXPORT(TAVRO_Obter_Total_Jornada)('T', counter, out);
             }},
            {"TAVRO_Obter_Total_JornadaEX reductionCounter", n,
             [this](const char* t) {
                 // Each lambda declares its own static buffers, so the Jornada and JornadaEX rows
                 // do not share them.
                 static char counter[64], out[4096];
                 std::snprintf(counter, sizeof counter, "%s", t);
                 return LOAD_EXPORT(TAVRO_Obter_Total_JornadaEX)('T', counter, out);
             }},
            // Settings of the native printer alone (the second set refuses them unsent).
            {"TAVRO_Config_Espaco_Entre_Documentos lineCount", n,
             [this](const char* t) { return LOAD_EXPORT(TAVRO_Config_Espaco_Entre_Documentos)(t); },
             nullptr, nullptr, false},
            {"TAVRO_Config_Espaco_Entre_Linhas spacing", n,
             [this](const char* t) { return LOAD_EXPORT(TAVRO_Config_Espaco_Entre_Linhas)(t); },
             nullptr, nullptr, false},
            {"TAVRO_Delete_Vat position", n,
             [this](const char* t) { return LOAD_EXPORT(TAVRO_Delete_Vat)(t); }, nullptr, nullptr,
             false},
            {"TAVRO_Delete_Manager_Report position", n,
             [this](const char* t) { return LOAD_EXPORT(TAVRO_Delete_Manager_Report)(t); }, nullptr,
             nullptr, false},
            {"TAVRO_Delete_Payment position", n,
             [this](const char* t) { return LOAD_EXPORT(TAVRO_Delete_Payment)(t); }, nullptr,
             nullptr, false},
            {"TAVRO_Delete_Non_Fiscal position", n,
             [this](const char* t) { return LOAD_EXPORT(TAVRO_Delete_Non_Fiscal)(t); }, nullptr,
             nullptr, false},
            {"TAVRO_Config_Decimal_Places quantityDecimals", n,
             [this](const char* t) { return LOAD_EXPORT(TAVRO_Config_Decimal_Places)(t, "2"); },
             nullptr, nullptr, false},
            {"TAVRO_Config_Decimal_Places priceDecimals", n,
             [this](const char* t) { return LOAD_EXPORT(TAVRO_Config_Decimal_Places)("3", t); },
             nullptr, nullptr, false},
            // Ranges of reductions, COO numbers or dates: digits alone, read whole.
            {"TAVRO_RelatorioFiscal_Leitura_MF rangeStart", n,
             [this](const char* t) {
                 // The string that Path returns is a temporary. It lives until the end of this
                 // full expression, so its c_str() stays valid for the whole call.
                 return LOAD_EXPORT(TAVRO_RelatorioFiscal_Leitura_MF)(
                     t, "9000", 0x10, nullptr, this->Path("lmf.txt").c_str(), nullptr, 0);
             }},
            {"TAVRO_RelatorioFiscal_Leitura_MF rangeEnd", n,
             [this](const char* t) {
                 // The fixed start "1" and end "9000" around the varied bound are far from the
                 // marker 432.
                 return LOAD_EXPORT(TAVRO_RelatorioFiscal_Leitura_MF)(
                     "1", t, 0x10, nullptr, this->Path("lmf.txt").c_str(), nullptr, 0);
             }},
            {"TAVRO_Fiscal_Vender_ItemEX quantity", c,
             [this](const char* t) {
                 // The quantity row of ItemEX sits here, among the ranges, as its own row. Its
                 // carries flags are the defaults, true on both sets.
                 return LOAD_EXPORT(TAVRO_Fiscal_Vender_ItemEX)("2", "Leite", t, 3, "un", "250", 2,
                                                                "F", 1, 0);
             }},
            {"TAVRO_Leitura_MFD_CRZ firstReduction", n,
             [this](const char* t) { return ReadDetailMemoryByReduction(t, "9000"); }, nullptr,
             nullptr, false},
            {"TAVRO_Leitura_MFD_CRZ lastReduction", n,
             [this](const char* t) { return ReadDetailMemoryByReduction("1", t); }, nullptr,
             nullptr, false},
            {"TAVRO_Leitura_MFD_Data firstDate", n,
             [this](const char* t) { return ReadDetailMemoryByDate(t, "31122030"); }, nullptr,
             nullptr, false, "01012026"},
            {"TAVRO_Leitura_MFD_Data lastDate", n,
             [this](const char* t) { return ReadDetailMemoryByDate("01012020", t); }, nullptr,
             nullptr, false, "31122026"},
            {"TAVRO_Leitura_MFD firstCoo", n,
             [this](const char* t) { return ReadDetailMemory(t, "9000"); }, nullptr, nullptr,
             false},
            {"TAVRO_Leitura_MFD lastCoo", n,
             [this](const char* t) { return ReadDetailMemory("1", t); }, nullptr, nullptr, false},
            {"TAVRO_DKR_ECF_RelatorioFiscal_Leitura_MF rangeStart", n,
             [this](const char* t) {
                 // Static 36864-byte buffer for the reading's output text, shared by every call of
                 // this row.
                 static char out[36864];
                 // The last field in these row initializers is nativeCarries = false. These
                 // commands reach only the second set, and the native printer must refuse them
                 // with nothing sent.
                 return LOAD_EXPORT(TAVRO_DKR_ECF_RelatorioFiscal_Leitura_MF)("1", "1", "1", t,
                                                                              "9000", out);
             },
             nullptr, nullptr, true, "432", false},
            {"TAVRO_DKR_ECF_RelatorioFiscal_Leitura_MF rangeEnd", n,
             [this](const char* t) {
                 static char out[36864];
                 return LOAD_EXPORT(TAVRO_DKR_ECF_RelatorioFiscal_Leitura_MF)("1", "1", "1", "1", t,
                                                                              out);
             },
             nullptr, nullptr, true, "432", false},
            {"TAVRO_DKR_ECF_RelatorioFiscal_Leitura_MFEX rangeStart", n,
             [this](const char* t) {
                 // Start and end take the third and fourth places. RangeFileRow is not used here
                 // because no file is written.
                 return LOAD_EXPORT(TAVRO_DKR_ECF_RelatorioFiscal_Leitura_MFEX)("1", "1", t,
                                                                                "9000");
             },
             nullptr, nullptr, true, "432", false},
            {"TAVRO_DKR_ECF_RelatorioFiscal_Leitura_MFEX rangeEnd", n,
             [this](const char* t) {
                 return LOAD_EXPORT(TAVRO_DKR_ECF_RelatorioFiscal_Leitura_MFEX)("1", "1", "1", t);
             },
             nullptr, nullptr, true, "432", false},
            {"TAVRO_DKR_ECF_RelatorioFiscal_Reimprimir_MFD rangeStart", n,
             [this](const char* t) {
                 // "2" is the first argument of every Reimprimir call. The varied bound is its
                 // second or third argument.
                 return LOAD_EXPORT(TAVRO_DKR_ECF_RelatorioFiscal_Reimprimir_MFD)("2", t, "9000");
             },
             nullptr, nullptr, true, "432", false},
            {"TAVRO_DKR_ECF_RelatorioFiscal_Reimprimir_MFD rangeEnd", n,
             [this](const char* t) {
                 return LOAD_EXPORT(TAVRO_DKR_ECF_RelatorioFiscal_Reimprimir_MFD)("2", "1", t);
             },
             nullptr, nullptr, true, "432", false},
            RangeFileRow("TAVRO_DKR_ECF_Obter_XML_Cupom_Fiscal rangeStart", 0,
                         [this](const char* a, const char* b, char* f) {
                             // RangeFileRow passes a and b in place of the range and a writable
                             // file name in f. Only the bound chosen by at carries the row's text.
                             return LOAD_EXPORT(TAVRO_DKR_ECF_Obter_XML_Cupom_Fiscal)("2", a, b, f);
                         }),
            RangeFileRow("TAVRO_DKR_ECF_Obter_XML_Cupom_Fiscal rangeEnd", 1,
                         [this](const char* a, const char* b, char* f) {
                             return LOAD_EXPORT(TAVRO_DKR_ECF_Obter_XML_Cupom_Fiscal)("2", a, b, f);
                         }),
            RangeFileRow("TAVRO_DKR_ECF_Obter_Binario_MF rangeStart", 0,
                         [this](const char* a, const char* b, char* f) {
                             return LOAD_EXPORT(TAVRO_DKR_ECF_Obter_Binario_MF)("2", a, b, f);
                         }),
            RangeFileRow("TAVRO_DKR_ECF_Obter_Binario_MF rangeEnd", 1,
                         [this](const char* a, const char* b, char* f) {
                             return LOAD_EXPORT(TAVRO_DKR_ECF_Obter_Binario_MF)("2", a, b, f);
                         }),
            RangeFileRow("TAVRO_DKR_ECF_Obter_Binario_MFD rangeStart", 0,
                         [this](const char* a, const char* b, char* f) {
                             return LOAD_EXPORT(TAVRO_DKR_ECF_Obter_Binario_MFD)("2", a, b, f);
                         }),
            RangeFileRow("TAVRO_DKR_ECF_Obter_Binario_MFD rangeEnd", 1,
                         [this](const char* a, const char* b, char* f) {
                             return LOAD_EXPORT(TAVRO_DKR_ECF_Obter_Binario_MFD)("2", a, b, f);
                         }),
            RangeFileRow("TAVRO_DKR_ECF_Obter_Binario_TDM rangeStart", 0,
                         [this](const char* a, const char* b, char* f) {
                             return LOAD_EXPORT(TAVRO_DKR_ECF_Obter_Binario_TDM)("2", a, b, f);
                         }),
            RangeFileRow("TAVRO_DKR_ECF_Obter_Binario_TDM rangeEnd", 1,
                         [this](const char* a, const char* b, char* f) {
                             return LOAD_EXPORT(TAVRO_DKR_ECF_Obter_Binario_TDM)("2", a, b, f);
                         }),
        };
    }

    // A native reading of the detail memory by COO into a file.
    int ReadDetailMemory(const char* first, const char* last) {
        // Static because the export writes into data. offset and more are locals handed over by
        // pointer, and their values after the call are not checked.
        static unsigned char data[4096];
        int offset = 0, more = 0;
        // The export receives its arguments in this order: first, last, 1, 0, the path of mfd.txt,
        // data, &offset, &more.
        return LOAD_EXPORT(TAVRO_Leitura_MFD)(first, last, 1, 0, this->Path("mfd.txt").c_str(),
                                              data, &offset, &more);
    }

    int ReadDetailMemoryByReduction(const char* first, const char* last) {
        static unsigned char data[4096];
        int offset = 0, more = 0;
        // Same arguments as ReadDetailMemory, read by reduction counter. The rows keep first "1"
        // and last "9000" fixed away from the marker.
        return LOAD_EXPORT(TAVRO_Leitura_MFD_CRZ)(first, last, 1, 0, this->Path("mfd.txt").c_str(),
                                                  data, &offset, &more);
    }

    int ReadDetailMemoryByDate(const char* first, const char* last) {
        static unsigned char data[4096];
        int offset = 0, more = 0;
        // By date. The rows pair it with "31122030" or "01012020" and check the markers "01012026"
        // and "31122026", so each bound's field can be told apart.
        return LOAD_EXPORT(TAVRO_Leitura_MFD_Data)(first, last, 1, 0, this->Path("mfd.txt").c_str(),
                                                   data, &offset, &more);
    }

    // The entry points of the second command set alone (the native printer refuses them unsent):
    // each call's texts as given, one of them the row's. `numbers` names the number arguments
    // and their places among the texts.
    using Texts = std::vector<const char*>;
    using TextsCall = std::function<int(const Texts&)>;
    // Each of these entries yields one Row per pair in numbers. Such a row passes the entry's
    // texts with one of them replaced by the row's text.
    struct SecondSetEntry {
        const char* entry;
        Need need;
        // The entry's default argument texts in call order. Their count must reach the highest
        // index that call reads.
        Texts texts;
        // Pairs of the argument's name and its index in texts. The name becomes the row's name
        // after the entry's, and picks the marker in AddSecondSetRows.
        std::vector<std::pair<const char*, std::size_t>> numbers;
        // The call receives all texts as given and returns the entry point's result.
        TextsCall call;
        // The native printer's entry points of the check station (the second set has none).
        bool native = false;
    };

    // Hands out one of 16 static 4096-byte output buffers by index, so i must be below 16. Calls
    // that use Out(0) reuse the same buffer from one call to the next.
    static char* Out(std::size_t i) {
        static char outs[16][4096];
        return outs[i];
    }

    void AddSecondSetRows(std::vector<Row>& rows) {
        const Need c = Need::kCoupon, r = Need::kReceipt, n = Need::kNothing;
        // Nine sale texts. quantity sits at index 4 ("1000"), its decimals at 5 ("2"), the unit
        // price at 6 ("250") and its decimals at 7 ("2").
        const Texts sale{"001", "Leite", "T1", "UN", "1000", "2", "250", "2", "1"};
        const std::vector<std::pair<const char*, std::size_t>> saleNumbers{
            {"quantity", 4}, {"quantityDecimals", 5}, {"unitPrice", 6}, {"priceDecimals", 7}};
        // The detailed sale reuses the first eight texts, so saleNumbers points to the same places
        // in both. It is 9 - 1 + 13 = 21 texts, matching a[0] through a[20].
        Texts detailed = sale;
        detailed.pop_back();
        detailed.resize(detailed.size() + 13, "");
        const SecondSetEntry entries[] = {
            {"TAVRO_DKR_ECF_Fiscal_Vender_Item", c, sale, saleNumbers,
             [this](const Texts& a) {
                 // The three Out buffers receive the outputs of the variant that is not EX, which
                 // this test does not read.
                 return LOAD_EXPORT(TAVRO_DKR_ECF_Fiscal_Vender_Item)(
                     a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], Out(0), Out(1), Out(2));
             }},
            {"TAVRO_DKR_ECF_Fiscal_Vender_ItemEX", c, sale, saleNumbers,
             [this](const Texts& a) {
                 return LOAD_EXPORT(TAVRO_DKR_ECF_Fiscal_Vender_ItemEX)(
                     a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8]);
             }},
            {"TAVRO_DKR_ECF_Fiscal_Vender_Item_Detalhado", c, detailed, saleNumbers,
             [this](const Texts& a) {
                 return LOAD_EXPORT(TAVRO_DKR_ECF_Fiscal_Vender_Item_Detalhado)(
                     a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10], a[11],
                     a[12], a[13], a[14], a[15], a[16], a[17], a[18], a[19], a[20], Out(0), Out(1),
                     Out(2));
             }},
            {"TAVRO_DKR_ECF_Fiscal_Vender_Item_DetalhadoEX", c, detailed, saleNumbers,
             [this](const Texts& a) {
                 return LOAD_EXPORT(TAVRO_DKR_ECF_Fiscal_Vender_Item_DetalhadoEX)(
                     a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10], a[11],
                     a[12], a[13], a[14], a[15], a[16], a[17], a[18], a[19], a[20]);
             }},
            {"TAVRO_DKR_ECF_Fiscal_Cancelar_Item",
             c,
             {"1"},
             {{"itemNumber", 0}},
             [this](const Texts& a) {
                 // A row for each of these entries varies the item number under the coupon that
                 // Prepare opened with one item.
                 return LOAD_EXPORT(TAVRO_DKR_ECF_Fiscal_Cancelar_Item)(a[0], Out(0));
             }},
            {"TAVRO_DKR_ECF_Fiscal_Cancelar_ItemEX",
             c,
             {"1"},
             {{"itemNumber", 0}},
             [this](const Texts& a) {
                 return LOAD_EXPORT(TAVRO_DKR_ECF_Fiscal_Cancelar_ItemEX)(a[0]);
             }},
            {"TAVRO_DKR_ECF_Fiscal_Pagamento",
             c,
             {"1", "2000", "1", "", "1"},
             {{"amount", 1}, {"thirdNumber", 2}, {"fifthNumber", 4}},
             [this](const Texts& a) {
                 // The payment's default texts are "1", "2000", "1", "" and "1". Three of them are
                 // number arguments, and the empty fourth is never varied.
                 return LOAD_EXPORT(TAVRO_DKR_ECF_Fiscal_Pagamento)(a[0], a[1], a[2], a[3], a[4],
                                                                    Out(0));
             }},
            {"TAVRO_DKR_ECF_Fiscal_PagamentoEX",
             c,
             {"1", "2000", "1", "", "1"},
             {{"amount", 1}, {"thirdNumber", 2}, {"fifthNumber", 4}},
             [this](const Texts& a) {
                 return LOAD_EXPORT(TAVRO_DKR_ECF_Fiscal_PagamentoEX)(a[0], a[1], a[2], a[3], a[4]);
             }},
            {"TAVRO_DKR_ECF_Fiscal_Cancelar_Cupom",
             n,
             {"1"},
             {{"coo", 0}},
             [this](const Texts& a) {
                 return LOAD_EXPORT(TAVRO_DKR_ECF_Fiscal_Cancelar_Cupom)(a[0]);
             }},
            {"TAVRO_DKR_ECF_NaoFiscal_Abrir_CCD",
             n,
             {"1", "1", "1", "1", "", "", ""},
             {{"secondNumber", 1}, {"thirdNumber", 2}, {"installmentNumber", 3}},
             [this](const Texts& a) {
                 // The seven Out buffers take the outputs of the variant that is not EX. Only the
                 // first four texts are given as numbers.
                 return LOAD_EXPORT(TAVRO_DKR_ECF_NaoFiscal_Abrir_CCD)(
                     a[0], a[1], a[2], a[3], a[4], a[5], a[6], Out(0), Out(1), Out(2), Out(3),
                     Out(4), Out(5), Out(6));
             }},
            {"TAVRO_DKR_ECF_NaoFiscal_Abrir_CCDEX",
             n,
             {"1", "1", "1", "1", "", "", ""},
             {{"secondNumber", 1}, {"thirdNumber", 2}, {"installmentNumber", 3}},
             [this](const Texts& a) {
                 return LOAD_EXPORT(TAVRO_DKR_ECF_NaoFiscal_Abrir_CCDEX)(a[0], a[1], a[2], a[3],
                                                                         a[4], a[5], a[6]);
             }},
            {"TAVRO_DKR_ECF_NaoFiscal_Abrir_Relatorio_Gerencial",
             n,
             {"1"},
             {{"reportNumber", 0}},
             [this](const Texts& a) {
                 return LOAD_EXPORT(TAVRO_DKR_ECF_NaoFiscal_Abrir_Relatorio_Gerencial)(
                     a[0], Out(0), Out(1), Out(2), Out(3));
             }},
            {"TAVRO_DKR_ECF_NaoFiscal_Abrir_Relatorio_GerencialEX",
             n,
             {"1"},
             {{"reportNumber", 0}},
             [this](const Texts& a) {
                 return LOAD_EXPORT(TAVRO_DKR_ECF_NaoFiscal_Abrir_Relatorio_GerencialEX)(a[0]);
             }},
            {"TAVRO_DKR_ECF_NaoFiscal_Cancelar_CCD",
             n,
             {"1", "", "", ""},
             {{"coo", 0}},
             [this](const Texts& a) {
                 return LOAD_EXPORT(TAVRO_DKR_ECF_NaoFiscal_Cancelar_CCD)(
                     a[0], a[1], a[2], a[3], Out(0), Out(1), Out(2), Out(3), Out(4), Out(5));
             }},
            {"TAVRO_DKR_ECF_NaoFiscal_Cancelar_CCDEX",
             n,
             {"1", "", "", ""},
             {{"coo", 0}},
             [this](const Texts& a) {
                 return LOAD_EXPORT(TAVRO_DKR_ECF_NaoFiscal_Cancelar_CCDEX)(a[0], a[1], a[2], a[3]);
             }},
            {"TAVRO_DKR_ECF_NaoFiscal_Vender_Item",
             r,
             {"3", "1500"},
             {{"totalizer", 0}, {"amount", 1}},
             [this](const Texts& a) {
                 // The totalizer default "3" and amount default "1500" differ from the markers
                 // "23" and "432".
                 return LOAD_EXPORT(TAVRO_DKR_ECF_NaoFiscal_Vender_Item)(a[0], a[1], Out(0),
                                                                         Out(1));
             }},
            {"TAVRO_DKR_ECF_NaoFiscal_Vender_ItemEX",
             r,
             {"3", "1500"},
             {{"totalizer", 0}, {"amount", 1}},
             [this](const Texts& a) {
                 return LOAD_EXPORT(TAVRO_DKR_ECF_NaoFiscal_Vender_ItemEX)(a[0], a[1]);
             }},
            {"TAVRO_DKR_ECF_NaoFiscal_Cancelar_Pagamento",
             r,
             {"1", "2", "1000", "2", ""},
             {{"amount", 2}, {"amountDecimals", 3}},
             [this](const Texts& a) {
                 // This call uses Out(0) through Out(7), the most any entry uses, which is still
                 // within Out's 16 buffers.
                 return LOAD_EXPORT(TAVRO_DKR_ECF_NaoFiscal_Cancelar_Pagamento)(
                     a[0], a[1], a[2], a[3], a[4], Out(0), Out(1), Out(2), Out(3), Out(4), Out(5),
                     Out(6), Out(7));
             }},
            {"TAVRO_DKR_ECF_NaoFiscal_Cancelar_PagamentoEX",
             r,
             {"1", "2", "1000", "2", ""},
             {{"amount", 2}, {"amountDecimals", 3}},
             [this](const Texts& a) {
                 return LOAD_EXPORT(TAVRO_DKR_ECF_NaoFiscal_Cancelar_PagamentoEX)(a[0], a[1], a[2],
                                                                                  a[3], a[4]);
             }},
            {"TAVRO_DKR_ECF_NaoFiscal_Sangria_Fundo_Troco",
             n,
             {"1", "1000", ""},
             {{"amount", 1}},
             [this](const Texts& a) {
                 return LOAD_EXPORT(TAVRO_DKR_ECF_NaoFiscal_Sangria_Fundo_Troco)(
                     a[0], a[1], a[2], Out(0), Out(1), Out(2), Out(3));
             }},
            {"TAVRO_DKR_ECF_NaoFiscal_Sangria_Fundo_TrocoEX",
             n,
             {"1", "1000", ""},
             {{"amount", 1}},
             [this](const Texts& a) {
                 return LOAD_EXPORT(TAVRO_DKR_ECF_NaoFiscal_Sangria_Fundo_TrocoEX)(a[0], a[1],
                                                                                   a[2]);
             }},
            {"TAVRO_DKR_ECF_Config_Aliquota",
             n,
             {"7", "T", "5"},
             {{"position", 0}, {"rate", 2}},
             [this](const Texts& a) {
                 // Position "7" gets marker "19" and rate "5" gets "432". Both markers differ from
                 // the other texts "T" and each other's default.
                 return LOAD_EXPORT(TAVRO_DKR_ECF_Config_Aliquota)(a[0], a[1], a[2]);
             }},
            {"TAVRO_DKR_ECF_Config_Forma_Pagamento",
             n,
             {"0", "Pix", "0"},
             {{"position", 0}},
             [this](const Texts& a) {
                 // Position "0" is replaced by marker "19". The default "0" in the third place is
                 // not a number argument here.
                 return LOAD_EXPORT(TAVRO_DKR_ECF_Config_Forma_Pagamento)(a[0], a[1], a[2]);
             }},
            {"TAVRO_DKR_ECF_Config_Totalizador_NaoFiscal",
             n,
             {"0", "Troco", "S"},
             {{"position", 0}},
             [this](const Texts& a) {
                 return LOAD_EXPORT(TAVRO_DKR_ECF_Config_Totalizador_NaoFiscal)(a[0], a[1], a[2]);
             }},
            {"TAVRO_DKR_ECF_Config_Relatorio_Gerencial",
             n,
             {"0", "Conferencia"},
             {{"position", 0}},
             [this](const Texts& a) {
                 return LOAD_EXPORT(TAVRO_DKR_ECF_Config_Relatorio_Gerencial)(a[0], a[1]);
             }},
            {"TAVRO_DKR_ECF_Desconto_Acrescimo_Item",
             c,
             {"0", "1", "100", "1"},
             {{"value", 2}, {"itemNumber", 3}},
             [this](const Texts& a) {
                 // "100" and "1" are the value and item number. Their markers 432 and 23 are not
                 // used; value gets 432 and itemNumber, which is not a small name, also gets 432.
                 return LOAD_EXPORT(TAVRO_DKR_ECF_Desconto_Acrescimo_Item)(a[0], a[1], a[2], a[3],
                                                                           Out(0), Out(1));
             }},
            {"TAVRO_DKR_ECF_Desconto_Acrescimo_ItemEX",
             c,
             {"0", "1", "100", "1"},
             {{"value", 2}, {"itemNumber", 3}},
             [this](const Texts& a) {
                 return LOAD_EXPORT(TAVRO_DKR_ECF_Desconto_Acrescimo_ItemEX)(a[0], a[1], a[2],
                                                                             a[3]);
             }},
            {"TAVRO_DKR_ECF_Desconto_Acrescimo_Subtotal",
             c,
             {"0", "1", "100"},
             {{"value", 2}},
             [this](const Texts& a) {
                 return LOAD_EXPORT(TAVRO_DKR_ECF_Desconto_Acrescimo_Subtotal)(a[0], a[1], a[2],
                                                                               Out(0));
             }},
            {"TAVRO_DKR_ECF_Desconto_Acrescimo_SubtotalEX",
             c,
             {"0", "1", "100"},
             {{"value", 2}},
             [this](const Texts& a) {
                 return LOAD_EXPORT(TAVRO_DKR_ECF_Desconto_Acrescimo_SubtotalEX)(a[0], a[1], a[2]);
             }},
            {"TAVRO_DKR_ECF_Cancela_Desconto_Acrescimo_Item",
             c,
             {"0", "1"},
             {{"itemNumber", 1}},
             [this](const Texts& a) {
                 return LOAD_EXPORT(TAVRO_DKR_ECF_Cancela_Desconto_Acrescimo_Item)(a[0], a[1],
                                                                                   Out(0), Out(1));
             }},
            {"TAVRO_DKR_ECF_Cancela_Desconto_Acrescimo_ItemEX",
             c,
             {"0", "1"},
             {{"itemNumber", 1}},
             [this](const Texts& a) {
                 return LOAD_EXPORT(TAVRO_DKR_ECF_Cancela_Desconto_Acrescimo_ItemEX)(a[0], a[1]);
             }},
            {"TAVRO_DKR_ECF_Cancela_Item_Parcial",
             c,
             {"1", "500"},
             {{"itemNumber", 0}, {"quantity", 1}},
             [this](const Texts& a) {
                 return LOAD_EXPORT(TAVRO_DKR_ECF_Cancela_Item_Parcial)(a[0], a[1], Out(0), Out(1));
             }},
            {"TAVRO_DKR_ECF_Cancela_Item_ParcialEX",
             c,
             {"1", "500"},
             {{"itemNumber", 0}, {"quantity", 1}},
             [this](const Texts& a) {
                 return LOAD_EXPORT(TAVRO_DKR_ECF_Cancela_Item_ParcialEX)(a[0], a[1]);
             }},
            {"TAVRO_Display_Antiga2",
             n,
             {"1", "9000"},
             {{"rangeStart", 0}, {"rangeEnd", 1}},
             [this](const Texts& a) { return LOAD_EXPORT(TAVRO_Display_Antiga2)(a[0], a[1], 4); },
             true},
            {"TAVRO_DKR_ECF_Config_CNPJ_IE_IM",
             n,
             {"12345678000195", "123456789", "", "", "", "1", ""},
             {{"numberText", 5}},
             [this](const Texts& a) {
                 // Only the sixth text, "1", is varied. The longer texts around it never equal the
                 // marker 432.
                 return LOAD_EXPORT(TAVRO_DKR_ECF_Config_CNPJ_IE_IM)(a[0], a[1], a[2], a[3], a[4],
                                                                     a[5], a[6]);
             }},
            {"TAVRO_DKR_ECF_Obter_Dados",
             n,
             {"15", "04"},
             {{"dataIndex", 0}},
             [this](const Texts& a) {
                 // Data index "15" is its own marker, so the baseline call is the default call
                 // itself. The second argument "04" is left as it is.
                 return LOAD_EXPORT(TAVRO_DKR_ECF_Obter_Dados)(a[0], a[1], Out(0));
             }},
            {"TAVRO_DKR_ECF_Obter_Versao_Comandos",
             n,
             {"1"},
             {{"number", 0}},
             [this](const Texts& a) {
                 return LOAD_EXPORT(TAVRO_DKR_ECF_Obter_Versao_Comandos)(a[0], Out(0), Out(1));
             }},
            {"TAVRO_Get_Firmware",
             n,
             {"1"},
             {{"blockNumber", 0}},
             [this](const Texts& a) {
                 static unsigned char block[4096];
                 // Static block buffer for the firmware data. The row is native-only, as its
                 // trailing true sets.
                 return LOAD_EXPORT(TAVRO_Get_Firmware)(a[0], block);
             },
             true},
        };
        // One Row is made for each number argument of each entry. The Fiscal sale entries give
        // four rows apiece.
        for (const SecondSetEntry& e : entries) {
            for (const auto& [param, at] : e.numbers) {
                // A count of decimals and the second set's small fields (reports, totalisers,
                // fields below 100) take small numbers: 3 and 23 show where they travel.
                const std::string name(param);
                // Any name containing "Decimals" counts, so quantityDecimals, priceDecimals and
                // amountDecimals all take marker "3".
                const bool decimals = name.find("Decimals") != std::string::npos;
                const bool small = name == "secondNumber" || name == "thirdNumber" ||
                                   name == "fifthNumber" || name == "installmentNumber" ||
                                   name == "reportNumber" || name == "totalizer";
                // Only name, need and call are set here. emptyNative and emptySecondSet keep
                // nullptr, so an empty text must be refused on both sets.
                Row row{std::string(e.entry) + " " + param, e.need,
                        [call = e.call, texts = e.texts, at](const char* t) {
                            Texts given = texts;
                            given[at] = t;
                            return call(given);
                        }};
                // The marker must not equal any other field of the same request, because FindField
                // takes the first match. For example, "3" for a decimals count differs from the
                // sale's "2" decimals in the other place.
                row.marker = decimals              ? "3"
                             : small               ? "23"
                             : name == "position"  ? "19"
                             : name == "dataIndex" ? "15"
                                                   : "432";
                // Entries marked native reach only the native printer. All others reach only the
                // second set.
                row.nativeCarries = e.native;
                row.secondSetCarries = !e.native;
                // The data query's index is two digits: "150" would ask query 15.
                if (name == "dataIndex") row.pastField = {"150", "1500", "100", "0", "-1"};
                rows.push_back(std::move(row));
            }
        }
    }

    // A download of the second set by a range, the row's text at `at` (0 the start, 1 the end).
    using RangeCall = std::function<int(const char*, const char*, char*)>;
    Row RangeFileRow(const char* name, int at, RangeCall call) {
        // The file name is rebuilt on each call, and its string lives until the call returns.
        // file.data() gives the writable char* that RangeCall expects.
        Row row{name, Need::kNothing, [this, at, call](const char* t) {
                    std::string file = this->Path("range.bin");
                    // With at 0, the text is the start and the end stays "9000". With at 1, the
                    // start stays "1".
                    return at == 0 ? call(t, "9000", file.data()) : call("1", t, file.data());
                }};
        // These downloads belong to the second set only. On the native fixture they must be
        // refused with nothing sent.
        row.nativeCarries = false;
        // On the second set an empty bound must arrive as an empty field, which SameNumber matches
        // by equal text.
        row.emptySecondSet = "";  // the whole memory's download names no bound
        return row;
    }

    // The first request that carries the field, with the field given another text.
    static bool FindField(const std::vector<Request>& wire, const std::string& field,
                          std::size_t& request, std::size_t& at) {
        // request is advanced in place. When nothing matches, it ends equal to wire.size() and the
        // function returns false.
        for (request = 0; request < wire.size(); ++request) {
            const Request& q = wire[request];
            // The search starts after the command code at index 0, so a code that looks like the
            // marker is never taken for the field.
            const auto it = std::find_if(
                q.begin() + 1, q.end(), [&](const std::string& f) { return SameNumber(f, field); });
            if (it != q.end()) {
                // at is the index within the request, counted with the code at 0. RunTable reads
                // q[at] with the same counting.
                at = static_cast<std::size_t>(it - q.begin());
                return true;
            }
        }
        return false;
    }

    // Renders each request on its own line, as code [field] [field]..., for failure messages.
    static std::string Shown(const std::vector<Request>& wire) {
        std::string out;
        for (const Request& q : wire) {
            out += "\n  " + q[0];
            for (std::size_t i = 1; i < q.size(); ++i) out += " [" + q[i] + "]";
        }
        return out;
    }

    // The rows from `first` on, every `step`-th: the table is run in parts that run side by side.
    void RunTable(std::size_t first, std::size_t step) {
        // The rows are rebuilt in every part. Only those with i equal to first modulo step run
        // here.
        const std::vector<Row> rows = Rows();
        for (std::size_t i = first; i < rows.size(); i += step) {
            const Row& row = rows[i];
            // The row's name goes on every failure inside this iteration, and the text or
            // past-field scope below adds the value under test.
            SCOPED_TRACE(row.name);
            // The marker shows where the row's number travels.
            Prepare(row.need);
            // Stops the whole part, not only this row, since a failed Prepare leaves the document
            // state unknown for every later row.
            if (this->HasFatalFailure()) return;
            emulator().ClearFrames();
            // The marker call's result is not checked. It only finds which request and field carry
            // the number.
            row.call(row.marker);
            const std::vector<Request> base = Wire();
            std::size_t request = 0, at = 0;
            const bool carried = FindField(base, row.marker, request, at);
            // Only rows that the running set carries must show the marker. Other rows skip the
            // field check below but still get the refusal checks.
            const bool carries = SecondSet() ? row.secondSetCarries : row.nativeCarries;
            if (carries) {
                ASSERT_TRUE(carried) << "the marker never reached the printer: " << Shown(base);
            }
            for (const char* text : kTexts) {
                SCOPED_TRACE(std::string("text \"") + text + "\"");
                Prepare(row.need);
                if (this->HasFatalFailure()) return;
                emulator().ClearFrames();
                // Every text in kTexts runs under a freshly prepared document, so a sale or
                // payment sent by one text does not change the next.
                const int result = row.call(text);
                const std::vector<Request> wire = Wire();
                std::string digits;
                // digits holds what the call must send. For "12abc" that is "12", and for
                // "000000020" it is compared as 20.
                const bool isNumber = LeadingDigits(text, digits);
                const char* empty = SecondSet() ? row.emptySecondSet : row.emptyNative;
                // Only the empty text is affected, and only where the running set gives it a
                // meaning. Otherwise "" is a non-number and must be refused.
                const bool emptyKept = *text == '\0' && empty != nullptr;
                if (emptyKept) digits = empty;
                // A text may be refused even when it is a number, for example 99999999999. It must
                // then fail, and must not be one the row promises to send.
                if (wire.empty()) {
                    EXPECT_NE(result, 0) << "nothing sent, yet a success";
                    EXPECT_FALSE(emptyKept) << "an empty field that keeps its meaning refused";
                    continue;
                }
                // Sending anything at all for "abc", "-500", "18,00" and the like fails, whatever
                // the request holds.
                if (!isNumber && !emptyKept) {
                    ADD_FAILURE() << "sent although it is no number: " << Shown(wire);
                    continue;
                }
                // Rows whose marker never arrived have no known field to compare, so the checks
                // stop at refused versus sent.
                if (!carried) continue;
                // Every request of the command carries the number as its leading digits.
                const Request& shape = base[request];
                bool sent = false;
                for (const Request& q : wire) {
                    // Only requests with the same code and field count as the marker's request are
                    // compared. Other requests the call makes around it are skipped.
                    if (q[0] != shape[0] || q.size() != shape.size()) continue;
                    // For example, "2147483648" must arrive as 2147483648 or with leading zeros.
                    // It must never arrive as 0 or as the value wrapped at 32 bits.
                    EXPECT_TRUE(SameNumber(q[at], digits))
                        << q[at] << " is not " << digits << Shown(wire);
                    sent = true;
                }
                // At least one request shaped like the marker's must be present. Otherwise the
                // number went out in some other command.
                EXPECT_TRUE(sent) << "not sent as " << digits << ": " << Shown(wire);
            }
            // Most rows have no past-field texts. The second set's data index sets five of them.
            for (const char* text : row.pastField) {
                SCOPED_TRACE(std::string("past the field \"") + text + "\"");
                Prepare(row.need);
                if (this->HasFatalFailure()) return;
                emulator().ClearFrames();
                // The result is checked here, and then Wire() must show no request from this call.
                EXPECT_NE(row.call(text), 0);
                EXPECT_TRUE(Wire().empty()) << "sent although past its field: " << Shown(Wire());
            }
        }
    }

    // ---- the decimals counts that go with a number

    // One count of a number's decimals: the entry point and the count's name as the export table
    // gives them, its place in the call, and the call with the count at a value.
    struct DecimalsRow {
        // Matches an export table name through EachDecimalsCountOfTheExportTableHasARow.
        std::string name;
        // The count's 1-based place in the call, which the refusal must name. Vender_Item's
        // quantityDecimals is its fourth argument, and priceDecimals its seventh.
        int argument;
        std::function<int(int)> call;
    };

    std::vector<DecimalsRow> DecimalsRows() {
        return {
            {"TAVRO_Fiscal_Vender_Item quantityDecimals", 4,
             [this](int d) {
                 // The count d is the fourth argument. The quantity "1000" and price "250" stay
                 // valid, so only d can be refused.
                 return LOAD_EXPORT(TAVRO_Fiscal_Vender_Item)("2", "Leite", "1000", d, "un", "250",
                                                              2, "F", 1);
             }},
            {"TAVRO_Fiscal_Vender_Item priceDecimals", 7,
             [this](int d) {
                 return LOAD_EXPORT(TAVRO_Fiscal_Vender_Item)("2", "Leite", "1000", 3, "un", "250",
                                                              d, "F", 1);
             }},
            {"TAVRO_Fiscal_Vender_Item_AD quantityDecimals", 4,
             [this](int d) {
                 return LOAD_EXPORT(TAVRO_Fiscal_Vender_Item_AD)("2", "Leite", "1000", d, "un",
                                                                 "250", 2, "F", 0, 0, 0);
             }},
            {"TAVRO_Fiscal_Vender_Item_AD priceDecimals", 7,
             [this](int d) {
                 return LOAD_EXPORT(TAVRO_Fiscal_Vender_Item_AD)("2", "Leite", "1000", 3, "un",
                                                                 "250", d, "F", 0, 0, 0);
             }},
            {"TAVRO_Fiscal_Vender_ItemEX quantityDecimals", 4,
             [this](int d) {
                 return LOAD_EXPORT(TAVRO_Fiscal_Vender_ItemEX)("2", "Leite", "1000", d, "un",
                                                                "250", 2, "F", 1, 0);
             }},
            {"TAVRO_Fiscal_Vender_ItemEX priceDecimals", 7,
             [this](int d) {
                 return LOAD_EXPORT(TAVRO_Fiscal_Vender_ItemEX)("2", "Leite", "1000", 3, "un",
                                                                "250", d, "F", 1, 0);
             }},
            {"TAVRO_Fiscal_Pagamento amountDecimals", 3,
             [this](int d) {
                 return LOAD_EXPORT(TAVRO_Fiscal_Pagamento)("01", "1000", d, "", "");
             }},
            {"TAVRO_Fiscal_Desconto_Acrescimo_Item valueDecimals", 2,
             [this](int d) {
                 return LOAD_EXPORT(TAVRO_Fiscal_Desconto_Acrescimo_Item)("100", d, 1, 0);
             }},
            {"TAVRO_Fiscal_Desconto_Acrescimo_ItemEX valueDecimals", 3,
             [this](int d) {
                 return LOAD_EXPORT(TAVRO_Fiscal_Desconto_Acrescimo_ItemEX)("1", "100", d, 1, 0);
             }},
            {"TAVRO_Fiscal_Desconto_Acrescimo_Subtotal valueDecimals", 2,
             [this](int d) {
                 return LOAD_EXPORT(TAVRO_Fiscal_Desconto_Acrescimo_Subtotal)("100", d, 1, 0);
             }},
            {"TAVRO_Fiscal_Cancelar_Item_Parcial quantityDecimals", 3,
             [this](int d) {
                 return LOAD_EXPORT(TAVRO_Fiscal_Cancelar_Item_Parcial)("1", "500", d);
             }},
            {"TAVRO_NaoFiscal_Vender_Item amountDecimals", 3,
             [this](int d) { return LOAD_EXPORT(TAVRO_NaoFiscal_Vender_Item)("01", "1000", d); }},
            {"TAVRO_NaoFiscal_Desconto_Acrescimo_Item valueDecimals", 2,
             [this](int d) {
                 return LOAD_EXPORT(TAVRO_NaoFiscal_Desconto_Acrescimo_Item)("100", d, 1, 0);
             }},
            {"TAVRO_NaoFiscal_Desconto_Acrescimo_ItemEX valueDecimals", 3,
             [this](int d) {
                 return LOAD_EXPORT(TAVRO_NaoFiscal_Desconto_Acrescimo_ItemEX)("1", "100", d, 1, 0);
             }},
            {"TAVRO_NaoFiscal_Desconto_Acrescimo_Subtotal valueDecimals", 2,
             [this](int d) {
                 return LOAD_EXPORT(TAVRO_NaoFiscal_Desconto_Acrescimo_Subtotal)("100", d, 1, 0);
             }},
            {"TAVRO_NaoFiscal_Pagamento amountDecimals", 3,
             [this](int d) {
                 return LOAD_EXPORT(TAVRO_NaoFiscal_Pagamento)("01", "1000", d, "", "");
             }},
            {"TAVRO_NaoFiscal_Abrir_CCD amountDecimals", 3,
             [this](int d) {
                 return LOAD_EXPORT(TAVRO_NaoFiscal_Abrir_CCD)("01", "1000", d, "1");
             }},
            {"TAVRO_NaoFiscal_Cancelar_CCD amountDecimals", 3,
             [this](int d) {
                 return LOAD_EXPORT(TAVRO_NaoFiscal_Cancelar_CCD)("01", "1000", d, "1", "5");
             }},
            {"TAVRO_NaoFiscal_Cancelar_Pagamento amountDecimals", 4,
             [this](int d) {
                 return LOAD_EXPORT(TAVRO_NaoFiscal_Cancelar_Pagamento)("01", "02", "1000", d);
             }},
            {"TAVRO_NaoFiscal_Sangria amountDecimals", 2,
             [this](int d) { return LOAD_EXPORT(TAVRO_NaoFiscal_Sangria)("1000", d); }},
            {"TAVRO_NaoFiscal_Fundo_Troco amountDecimals", 2,
             [this](int d) { return LOAD_EXPORT(TAVRO_NaoFiscal_Fundo_Troco)("1000", d); }},
        };
    }

    // A count outside 0 to 9 is refused as itself, not as the number it goes with: nothing is
    // sent, and the day log's refusal names the count's own place, each time.
    void RunDecimalsTable() {
        for (const DecimalsRow& row : DecimalsRows()) {
            SCOPED_TRACE(row.name);
            char word[64];
            // For argument 4, the word is "Parameter error 0904: argument 4:". %02d pads it to two
            // digits, so argument 12 would give 0912.
            std::snprintf(word, sizeof word, "Parameter error 09%02d: argument %d:", row.argument,
                          row.argument);
            // The values -1 and 10 sit just outside 0 to 9, and INT_MIN and INT_MAX test the
            // extremes.
            for (int value : {-1, 10, INT_MIN, INT_MAX}) {
                SCOPED_TRACE(value);
                // Once first, so that what a call reads of the printer before its arguments (its
                // decimal places) is read.
                row.call(value);
                // Frames and day-log lines from the first call are dropped or counted before the
                // checked call, so only the second call is judged.
                emulator().ClearFrames();
                // Lines already in the day log are skipped, so only the refusals written by the
                // checked call are collected.
                const std::size_t before = DayLogLines(this->data_).size();
                // The refusal must return exactly 1, not merely something other than 0.
                EXPECT_EQ(row.call(value), 1);
                EXPECT_TRUE(Wire().empty()) << "sent although its decimals are none";
                const std::vector<std::string> lines = DayLogLines(this->data_);
                std::string refusals;
                for (std::size_t i = before; i < lines.size(); ++i)
                    if (lines[i].rfind("Parameter error ", 0) == 0) refusals += lines[i] + "\n";
                // The collected text must start with the word. Its first new refusal must name the
                // count's own place. With no refusal line the text is empty, and the check fails.
                EXPECT_EQ(refusals.rfind(word, 0), 0u) << refusals;
            }
        }
    }

    // ---- the int arguments: flags and bytes

    std::vector<IntRow> IntRows() {
        // Aliases for the list below. Every byte row added through add takes Need::kNothing
        // regardless.
        const Need c = Need::kCoupon, r = Need::kReceipt, n = Need::kNothing;
        const IntKind f = IntKind::kFlag, b = IntKind::kByte;
        // Everything the scanner's start fills.
        static unsigned char items[11][4];
        static int outs[4];
        // Eleven flag rows. The adjustment flags and the byte rows are appended after them, so
        // their indexes, and the half of RunIntTable that runs them, follow this count.
        std::vector<IntRow> rows = {
            {"TAVRO_Fiscal_Fechar_Cupom firstFlag", f, c,
             [this](int v) { return LOAD_EXPORT(TAVRO_Fiscal_Fechar_Cupom)(v, 0); }},
            {"TAVRO_Fiscal_Fechar_Cupom secondFlag", f, c,
             [this](int v) { return LOAD_EXPORT(TAVRO_Fiscal_Fechar_Cupom)(0, v); }},
            {"TAVRO_NaoFiscal_Fechar_Comprovante cutPaper", f, r,
             [this](int v) { return LOAD_EXPORT(TAVRO_NaoFiscal_Fechar_Comprovante)(v); }},
            {"TAVRO_NaoFiscal_Fechar_CCD cutPaper", f, r,
             [this](int v) { return LOAD_EXPORT(TAVRO_NaoFiscal_Fechar_CCD)(v); }},
            {"TAVRO_NaoFiscal_Fechar_Relatorio_Gerencial cutPaper", f, r,
             [this](int v) { return LOAD_EXPORT(TAVRO_NaoFiscal_Fechar_Relatorio_Gerencial)(v); }},
            {"TAVRO_Config_Aliquota isService", f, n,
             [this](int v) { return LOAD_EXPORT(TAVRO_Config_Aliquota)("1800", v); }},
            {"TAVRO_Config_Forma_Pagamento linked", f, n,
             [this](int v) { return LOAD_EXPORT(TAVRO_Config_Forma_Pagamento)(v, "19", "Vale"); }},
            {"TAVRO_Config_Corte_Papel enable", f, n,
             [this](int v) { return LOAD_EXPORT(TAVRO_Config_Corte_Papel)(v); }},
            {"TAVRO_Config_Habilita_Logotipo enable", f, n,
             [this](int v) { return LOAD_EXPORT(TAVRO_Config_Habilita_Logotipo)(v); }},
            {"TAVRO_Config_ReducaoZ_Automatica enable", f, n,
             [this](int v) { return LOAD_EXPORT(TAVRO_Config_ReducaoZ_Automatica)(v); }},
            {"TAVRO_Ajustar_Relogio daylightSaving", f, n,
             [this](int v) { return LOAD_EXPORT(TAVRO_Ajustar_Relogio)("01012026", "120000", v); }},
        };
        // The two families spell their subtotal cancellations in a different word order, so each
        // name is passed in explicitly.
        AddAdjustmentFlags(rows, c, "TAVRO_Fiscal",
                           "TAVRO_Fiscal_Cancelar_Acrescimo_Desconto_Subtotal");
        AddAdjustmentFlags(rows, r, "TAVRO_NaoFiscal",
                           "TAVRO_NaoFiscal_Cancelar_Desconto_Acrescimo_Subtotal");
        // Builds one byte row. good is the value first sent. sent is the native flag. The second
        // set never carries these rows.
        auto add = [&](std::string name, std::function<int(int)> call, int good, bool sent) {
            IntRow row{std::move(name), b, n, std::move(call)};
            row.good = good;
            row.nativeCarries = sent;
            row.secondSetCarries = false;
            rows.push_back(std::move(row));
        };
        add(
            "TAVRO_Scanner_Iniciar mode",
            [this](int v) {
                // mode is the first argument, and the eleven static items follow as outputs.
                return LOAD_EXPORT(TAVRO_Scanner_Iniciar)(v, items[0], items[1], items[2], items[3],
                                                          items[4], items[5], items[6], items[7],
                                                          items[8], items[9], items[10]);
            },
            1, true);
        const char* const sides[] = {"left", "top", "right", "bottom"};
        for (int at = 0; at < 4; ++at) {
            add(
                std::string("TAVRO_Scanner_Configurar_Area ") + sides[at],
                [this, at](int v) {
                    // Each argument starts from a distinct valid value, and only the one named by
                    // at is varied.
                    int a[4] = {1, 2, 3, 4};
                    a[at] = v;
                    return LOAD_EXPORT(TAVRO_Scanner_Configurar_Area)(a[0], a[1], a[2], a[3]);
                },
                1, true);
        }
        const char* const crop[] = {"area", "left", "top", "right", "bottom"};
        for (int at = 0; at < 5; ++at) {
            add(
                std::string("TAVRO_Scanner_Configurar_Recorte ") + crop[at],
                [this, at](int v) {
                    // Crop rows start from 1 to 5, and only one of the five is varied.
                    int a[5] = {1, 2, 3, 4, 5};
                    a[at] = v;
                    return LOAD_EXPORT(TAVRO_Scanner_Configurar_Recorte)(a[0], a[1], a[2], a[3],
                                                                         a[4]);
                },
                1, true);
        }
        add(
            "TAVRO_Scanner_Obter_Recorte area",
            [this](int v) {
                // The four outs receive the crop area's bounds, which this test does not read.
                return LOAD_EXPORT(TAVRO_Scanner_Obter_Recorte)(v, &outs[0], &outs[1], &outs[2],
                                                                &outs[3]);
            },
            1, true);
        add(
            "TAVRO_Scanner_Apagar_Recorte area",
            [this](int v) { return LOAD_EXPORT(TAVRO_Scanner_Apagar_Recorte)(v); }, 1, true);
        // The sale message's bar code is kept for the message: nothing goes at once.
        const char* const message[] = {"barcodeType", "height", "width"};
        for (int at = 0; at < 3; ++at) {
            add(
                std::string("TAVRO_Fiscal_Configurar_Codigo_Barras_Mensagem ") + message[at],
                [this, at](int v) {
                    // Starts from type 'A', height 80 and width 2, which
                    // ABarcodeByteIsRefusedPastItsByte accepts. That way only the varied byte can
                    // cause a refusal.
                    int a[3] = {'A', 80, 2};
                    a[at] = v;
                    return LOAD_EXPORT(TAVRO_Fiscal_Configurar_Codigo_Barras_Mensagem)(
                        1, a[0], a[1], a[2], 0, 0);
                },
                'A', false);
        }
        const char* const printed[] = {"barcodeType", "height", "width", "hriPosition"};
        for (int at = 0; at < 4; ++at) {
            add(
                std::string("TAVRO_NaoFiscal_Imprimir_Codigo_Barras ") + printed[at],
                [this, at](int v) {
                    int a[4] = {'A', 80, 2, 0};
                    a[at] = v;
                    // Position 0, font 0 and a 13-digit code are fixed. Printing is attempted
                    // without opening a report, because the row's need is kNothing.
                    return LOAD_EXPORT(TAVRO_NaoFiscal_Imprimir_Codigo_Barras)(
                        a[0], a[1], a[2], a[3], 0, "7891234567895");
                },
                'A', false);
        }
        // Turns off the second set's check for three rows by name. A renamed row would keep
        // secondSetCarries true and fail the check on that set.
        for (IntRow& row : rows) {
            // The second set has no automatic Z to set and no logo; and on its receipt the query
            // of the last item answers no item, so no cancellation follows.
            if (row.name == "TAVRO_Config_ReducaoZ_Automatica enable" ||
                row.name == "TAVRO_Config_Habilita_Logotipo enable" ||
                row.name == "TAVRO_NaoFiscal_Cancelar_Desconto_Acrescimo_Item isDiscount")
                row.secondSetCarries = false;
        }
        return rows;
    }

    // The discount and surcharge flags of the coupon's or the receipt's entry points, which take
    // the same forms under the family's names, and those of their cancellations.
    void AddAdjustmentFlags(std::vector<IntRow>& rows, Need need, const std::string& family,
                            const std::string& subtotalCancellation) {
        using Adjust = decltype(TAVRO_Fiscal_Desconto_Acrescimo_Item);
        using AdjustByNumber = decltype(TAVRO_Fiscal_Desconto_Acrescimo_ItemEX);
        using Cancel = decltype(TAVRO_Fiscal_Cancelar_Desconto_Acrescimo_Item);
        using CancelByNumber = decltype(TAVRO_Fiscal_Cancelar_Desconto_Acrescimo_ItemEX);
        const IntKind f = IntKind::kFlag;
        for (const std::string form :
             {"_Desconto_Acrescimo_Item", "_Desconto_Acrescimo_Subtotal"}) {
            // Resolves the family's entry point by name. The NaoFiscal names are cast to the types
            // taken from the Fiscal declarations.
            Adjust* adjust = Export<Adjust>((family + form).c_str());
            // The isDiscount row keeps isPercent at 0, and the isPercent row keeps isDiscount at
            // 1. Each call then varies just one flag over a value of "100" with 2 decimals.
            rows.push_back({family + form + " isDiscount", f, need,
                            [adjust](int v) { return adjust("100", 2, v, 0); }});
            rows.push_back({family + form + " isPercent", f, need,
                            [adjust](int v) { return adjust("100", 2, 1, v); }});
        }
        const std::string byNumber = family + "_Desconto_Acrescimo_ItemEX";
        AdjustByNumber* adjust = Export<AdjustByNumber>(byNumber.c_str());
        // By number, item "1" is adjusted. This is the one item Prepare sold in the coupon or the
        // receipt.
        rows.push_back({byNumber + " isDiscount", f, need,
                        [adjust](int v) { return adjust("1", "100", 2, v, 0); }});
        rows.push_back({byNumber + " isPercent", f, need,
                        [adjust](int v) { return adjust("1", "100", 2, 1, v); }});
        for (const std::string& name :
             {family + "_Cancelar_Desconto_Acrescimo_Item", subtotalCancellation}) {
            Cancel* cancel = Export<Cancel>(name.c_str());
            // Each family gets two item/subtotal forms times two flags, plus two by number, two
            // cancellations and one cancellation by number: nine rows, eighteen for both.
            rows.push_back({name + " isDiscount", f, need, [cancel](int v) { return cancel(v); }});
        }
        const std::string cancelByNumber = family + "_Cancelar_Desconto_Acrescimo_ItemEX";
        CancelByNumber* cancel = Export<CancelByNumber>(cancelByNumber.c_str());
        // The cancellation by number targets item "1", with only the flag varied.
        rows.push_back(
            {cancelByNumber + " isDiscount", f, need, [cancel](int v) { return cancel("1", v); }});
    }

    // The requests of a call with the int argument at `value`, after what its row needs.
    std::vector<std::string> IntCall(const IntRow& row, int value, int& result) {
        // Frames, unlike Wire, keeps each request whole as a string. Flags are compared request by
        // request, not field by field.
        Prepare(row.need);
        emulator().ClearFrames();
        // The result goes out through the reference, because the byte branch checks it after every
        // call.
        result = row.call(value);
        return Frames();
    }

    // Those of `wire` that `other` does not hold.
    static std::vector<std::string> Besides(const std::vector<std::string>& wire,
                                            const std::vector<std::string>& other) {
        // Keeps the order and any repeats in wire. Each request is tested only for whether it
        // appears anywhere in other.
        std::vector<std::string> out;
        for (const std::string& q : wire)
            if (std::find(other.begin(), other.end(), q) == other.end()) out.push_back(q);
        return out;
    }

    // A flag: what 1 sends and 0 does not, each of 2, -1 and INT_MIN sends too, and none of what
    // 0 alone sends. A byte: each value past 0 to 255 is refused with nothing sent.
    void RunIntTable(std::size_t first, std::size_t step) {
        // With step 2, the two parts run the even and the odd rows. IntRows holds 11 + 18 + 19 =
        // 48 rows.
        const std::vector<IntRow> rows = IntRows();
        for (std::size_t i = first; i < rows.size(); i += step) {
            const IntRow& row = rows[i];
            SCOPED_TRACE(row.name);
            const bool carries = SecondSet() ? row.secondSetCarries : row.nativeCarries;
            int result = 0;
            if (row.kind == IntKind::kByte) {
                // Called with row.good, so a scanner byte sends 1 and a barcode type sends 'A'.
                const std::vector<std::string> taken = IntCall(row, row.good, result);
                if (this->HasFatalFailure()) return;
                if (carries) EXPECT_FALSE(taken.empty()) << "the byte never reached the printer";
                // 256 is one past a byte, and its low byte would be 0. 300 would arrive as 44. -1
                // would arrive as 255.
                for (int value : {256, -1, 300, INT_MAX, INT_MIN}) {
                    SCOPED_TRACE(value);
                    const std::vector<std::string> wire = IntCall(row, value, result);
                    EXPECT_NE(result, 0);
                    EXPECT_TRUE(wire.empty()) << "sent although past its byte";
                }
                continue;
            }
            // The request texts for 1 and for 0 are the reference that the other values must
            // match.
            const std::vector<std::string> on = IntCall(row, 1, result);
            const std::vector<std::string> off = IntCall(row, 0, result);
            if (this->HasFatalFailure()) return;
            // For example, if 1 sends A, B, C and 0 sends A, B, D, then onAlone is {C} and
            // offAlone is {D}.
            const std::vector<std::string> onAlone = Besides(on, off);
            const std::vector<std::string> offAlone = Besides(off, on);
            if (carries) {
                std::string shown;
                for (const std::string& q : on) shown += "\n  " + q;
                // Only where the set carries the flag must 1 and 0 differ. A kept value may send
                // the same on both.
                EXPECT_FALSE(onAlone.empty()) << "1 and 0 send the same:" << shown;
            }
            for (int value : {2, -1, INT_MIN}) {
                SCOPED_TRACE(value);
                const std::vector<std::string> wire = IntCall(row, value, result);
                // With the example above, 2 must send C. Besides(onAlone, wire) is empty only when
                // every such request is present.
                EXPECT_TRUE(Besides(onAlone, wire).empty()) << "not sent as 1 is";
                // With the example, D must not appear. Besides(offAlone, wire) still equals
                // offAlone only when none of offAlone was sent.
                EXPECT_EQ(Besides(offAlone, wire), offAlone) << "sent as 0 is";
            }
        }
    }
};

class NativeNumberArguments : public NumberArguments<PrinterSession> {
protected:
    // Chooses nativeCarries and emptyNative in the shared checks.
    bool SecondSet() const override { return false; }
    // From the code to the frame's end, the sequence byte and the checksum left out.
    std::vector<std::string> Frames() override {
        std::vector<std::string> out;
        // Only frames of kind "native" on COM1 count.
        for (const LoggedFrame& f : emulator().Received("COM1")) {
            if (f.kind != "native") continue;
            const std::size_t start = f.bytes.find('\x02');
            const std::size_t end = f.bytes.rfind('\x03');
            // A frame without both bytes, or with fewer than two bytes after 0x02 before the last
            // 0x03, is skipped.
            if (start == std::string::npos || end == std::string::npos || end < start + 2) continue;
            // Skips the 0x02 byte and the byte after it, and stops before the last 0x03.
            out.push_back(f.bytes.substr(start + 2, end - start - 2));
        }
        return out;
    }
    std::vector<Request> Wire() override {
        std::vector<Request> out;
        for (const LoggedFrame& f : emulator().Received("COM1")) {
            if (f.kind != "native") continue;
            // The code and fields come from NativeCommandOf and NativeParamsOf on the same bytes
            // that Frames reads.
            Request q{NativeCommandOf(f.bytes)};
            for (std::string& field : NativeParamsOf(f.bytes)) q.push_back(std::move(field));
            out.push_back(q);
        }
        return out;
    }
};

class SecondSetNumberArguments : public NumberArguments<DkrEcfUsbSession> {
protected:
    // Chooses secondSetCarries and emptySecondSet in the shared checks.
    bool SecondSet() const override { return true; }
    // The session's request lines are whole already, so Frames and Wire read the same lines.
    std::vector<std::string> Frames() override { return Requests(); }
    std::vector<Request> Wire() override {
        std::vector<Request> out;
        for (const std::string& line : Requests()) {
            // The first two characters are the code. The third character is skipped, and fields
            // start at index 3. A line of three characters or fewer has the code alone.
            Request q{line.substr(0, 2)};
            std::string rest = line.size() > 3 ? line.substr(3) : std::string();
            for (std::size_t at = 0; at < rest.size();) {
                // '|' and '&' both end a field. "12|34&5" gives 12, 34 and 5.
                const std::size_t bar = rest.find_first_of("|&", at);  // '&' joins a pair
                q.push_back(rest.substr(at, (bar == std::string::npos ? rest.size() : bar) - at));
                // A rest ending in a separator gives no empty final field. Two separators in a row
                // give an empty field.
                if (bar == std::string::npos) break;
                at = bar + 1;
            }
            out.push_back(q);
        }
        return out;
    }
};

// The table in four parts, so that they run side by side.
constexpr std::size_t kParts = 4;
// Part k runs rows k-1, k+3, k+7 and so on. The four parts together cover every row once.
TEST_F(NativeNumberArguments, EachNumberGoesWholeOrNothingIsSentPart1) { RunTable(0, kParts); }
TEST_F(NativeNumberArguments, EachNumberGoesWholeOrNothingIsSentPart2) { RunTable(1, kParts); }
TEST_F(NativeNumberArguments, EachNumberGoesWholeOrNothingIsSentPart3) { RunTable(2, kParts); }
TEST_F(NativeNumberArguments, EachNumberGoesWholeOrNothingIsSentPart4) { RunTable(3, kParts); }
// The same rows on the second set's printer. Its native-only rows are expected to be refused there
// with nothing sent.
TEST_F(SecondSetNumberArguments, EachNumberGoesWholeOrNothingIsSentPart1) { RunTable(0, kParts); }
TEST_F(SecondSetNumberArguments, EachNumberGoesWholeOrNothingIsSentPart2) { RunTable(1, kParts); }
TEST_F(SecondSetNumberArguments, EachNumberGoesWholeOrNothingIsSentPart3) { RunTable(2, kParts); }
TEST_F(SecondSetNumberArguments, EachNumberGoesWholeOrNothingIsSentPart4) { RunTable(3, kParts); }
// The int table in two parts, even and odd indexes.
TEST_F(NativeNumberArguments, EachFlagIsOnAsOneAndEachByteStaysOnePart1) { RunIntTable(0, 2); }
TEST_F(NativeNumberArguments, EachFlagIsOnAsOneAndEachByteStaysOnePart2) { RunIntTable(1, 2); }
TEST_F(SecondSetNumberArguments, EachFlagIsOnAsOneAndEachByteStaysOnePart1) { RunIntTable(0, 2); }
TEST_F(SecondSetNumberArguments, EachFlagIsOnAsOneAndEachByteStaysOnePart2) { RunIntTable(1, 2); }

// One row of the export table: the entry point, its argument kinds, C types and names, and its
// type notes.
struct TableRow {
    // Column 0 of the tsv.
    std::string name;
    // kinds comes from column 2, split on whitespace. types and params come from columns 3 and 4,
    // split on ';'. Each index refers to the same argument in all three.
    std::vector<std::string> kinds, types, params;
    std::string notes;
};

std::vector<TableRow> ExportTable() {
    // The path is fixed at build time by TAVRO_SOURCE_DIR. If the file cannot be opened, the loops
    // read nothing and the result is empty.
    std::ifstream table(std::string(TAVRO_SOURCE_DIR) + "/src/api/exports.tsv");
    std::vector<TableRow> out;
    std::string line;
    // The first line holds the column names and is dropped without being checked.
    std::getline(table, line);  // the column names
    while (std::getline(table, line)) {
        std::vector<std::string> columns;
        std::stringstream in(line);
        for (std::string c; std::getline(in, c, '\t');) columns.push_back(c);
        // Rows with fewer than six tab-separated columns are skipped. Column 1 is never read.
        if (columns.size() < 6) continue;
        TableRow row{columns[0], {}, {}, {}, columns[5]};
        std::stringstream k(columns[2]), t(columns[3]), p(columns[4]);
        for (std::string x; k >> x;) row.kinds.push_back(x);
        for (std::string x; std::getline(t, x, ';');) row.types.push_back(x);
        for (std::string x; std::getline(p, x, ';');) row.params.push_back(x);
        out.push_back(std::move(row));
    }
    return out;
}

// Every argument the table names has a row of the test's table, or stands on the short list
// with its reason; every name on the short list is one of the table's.
void ExpectEachHasARow(const std::vector<std::string>& arguments, const std::set<std::string>& rows,
                       const std::set<std::string>& elsewhere) {
    // A name on the short list that the table does not hold fails. Leftovers there are reported as
    // errors rather than kept silently.
    for (const std::string& argument : elsewhere)
        EXPECT_NE(std::find(arguments.begin(), arguments.end(), argument), arguments.end())
            << argument << " stands on the short list but is no such argument of the table";
    std::string missing;
    // Every argument must have a row or stand on the short list. All such arguments are gathered
    // into one failure message.
    for (const std::string& argument : arguments)
        if (rows.count(argument) == 0 && elsewhere.count(argument) == 0)
            missing += "\n  " + argument;
    EXPECT_TRUE(missing.empty()) << "arguments without a row:" << missing;
}

// The export table's number arguments: the texts whose type note calls them a number, a range
// (a bound of one), a count or a position ("a3 number: the quantity"). The table's own check
// fails a text that the library reads as a number without such a note, so every number argument
// has a row of the table, or stands on the short list below with the reason it has none.
std::vector<std::string> ExportTableNumberArguments() {
    // Matches a mark such as "a3 number:". The word bound keeps "data3 number:" from matching.
    static const std::regex numberNote("\\ba([0-9]+) (number|range|count|position):");
    std::vector<std::string> out;
    for (const TableRow& row : ExportTable()) {
        for (auto m = std::sregex_iterator(row.notes.begin(), row.notes.end(), numberNote);
             m != std::sregex_iterator(); ++m) {
            // For "a3 number: the quantity", at is 3, so params[2] is taken when types[2] is const
            // char* or char*.
            const std::size_t at = std::stoul((*m)[1].str());
            // Marks outside the argument count, and marks on an int or any other type, are
            // skipped.
            if (at >= 1 && at <= row.params.size() && at <= row.types.size() &&
                (row.types[at - 1] == "const char*" || row.types[at - 1] == "char*"))
                out.push_back(row.name + " " + row.params[at - 1]);
        }
    }
    return out;
}

// Number arguments the table leaves to others, each with its reason.
const std::set<std::string> kElsewhere = {
    // The SPED settings read their codes by their own rule; nothing goes to the printer.
    "TAVRO_Config_Dados_SPED spedValue1",
    "TAVRO_Config_Dados_SPED spedValue2",
    "TAVRO_Config_Dados_SPED spedValue3",
    "TAVRO_Config_Dados_SPED spedValue4",
    // The data-file job's ranges: read whole by the job's own validation before any download
    // (the job's tests hold each refusal's word).
    "TAVRO_Obter_Dados_MF_MFD rangeStart",
    "TAVRO_Obter_Dados_MF_MFD rangeEnd",
    "TAVRO_Obter_Dados_MF_MFD_Progresso rangeStart",
    "TAVRO_Obter_Dados_MF_MFD_Progresso rangeEnd",
    "TAVRO_Obter_Dados_Arquivos_MF_MFD rangeStart",
    "TAVRO_Obter_Dados_Arquivos_MF_MFD rangeEnd",
    "TAVRO_Obter_Arquivos_Binarios rangeStart",
    "TAVRO_Obter_Arquivos_Binarios rangeEnd",
    // The check station's: the table's printer is a model without a slip station, which stops
    // them at the model's query; the slip printer's own tests hold the bank, amount and positions
    // (read by the one reader, ArgumentValidator::CheckNumber).
    "TAVRO_Cheque_Imprimir bank",
    "TAVRO_Cheque_Imprimir amount",
    "TAVRO_Cheque_ImprimirEX bank",
    "TAVRO_Cheque_ImprimirEX amount",
    "TAVRO_Cheque_Configurar_Parametros1 bank",
    "TAVRO_Cheque_Configurar_Parametros1 position1",
    "TAVRO_Cheque_Configurar_Parametros1 position2",
    "TAVRO_Cheque_Configurar_Parametros1 position3",
    "TAVRO_Cheque_Configurar_Parametros1 position4",
    "TAVRO_Cheque_Configurar_Parametros1 position5",
    "TAVRO_Cheque_Configurar_Parametros1 position6",
    "TAVRO_Cheque_Configurar_Parametros2 bank",
    "TAVRO_Cheque_Configurar_Parametros2 position1",
    "TAVRO_Cheque_Configurar_Parametros2 position2",
    "TAVRO_Cheque_Configurar_Parametros2 position3",
    "TAVRO_Cheque_Configurar_Parametros2 position4",
    "TAVRO_Cheque_Configurar_Parametros2 position5",
    "TAVRO_Cheque_Configurar_Parametros2 position6",
    "TAVRO_Cheque_Configurar_Parametros2 position7",
    "TAVRO_Cheque_Configurar_Parametros2 position8",
    "TAVRO_Cheque_Configurar_Parametros2 position9",
    // One byte each inside the QR code's block, not a field of their own that the table could
    // find: the one reader refuses a number a byte does not hold, and the block's own tests
    // hold its bytes.
    "TAVRO_DKR_ECF_NaoFiscal_Imprime_QRCode firstSetting",
    "TAVRO_DKR_ECF_NaoFiscal_Imprime_QRCode secondSetting",
    "TAVRO_DKR_ECF_NaoFiscal_Imprime_QRCode thirdSetting",
    // Read from an image file: nothing goes to a printer.
    "TAVRO_Obter_Espelho_LMF rangeStart",
    "TAVRO_Obter_Espelho_LMF rangeEnd",
};

TEST_F(NativeNumberArguments, EveryNumberArgumentOfTheExportTableHasARow) {
    std::set<std::string> rows;
    // Both lists come from Rows(), so the native fixture checks the second set's rows too.
    for (const Row& row : Rows()) rows.insert(row.name);
    const std::vector<std::string> numbers = ExportTableNumberArguments();
    // Fewer than 41 number arguments means the file was not read or its format changed.
    ASSERT_GT(numbers.size(), 40u) << "the export table was not read";
    ExpectEachHasARow(numbers, rows, kElsewhere);
    // The reverse check: a row whose name the table lacks fails, so a renamed argument shows up on
    // both sides.
    for (const std::string& row : rows)
        EXPECT_NE(std::find(numbers.begin(), numbers.end(), row), numbers.end())
            << row << " names no number argument of the export table";
}

// Each argument's own note of a row: from its aN to the next mark.
std::vector<std::string> ArgumentNotes(const TableRow& row) {
    // Any aN as a whole word counts as a mark, whatever follows it.
    static const std::regex mark("\\ba([0-9]+)\\b");
    // One note per argument. Arguments with no mark keep an empty note.
    std::vector<std::string> notes(row.params.size());
    std::vector<std::pair<std::size_t, std::size_t>> marks;  // place, argument
    for (auto m = std::sregex_iterator(row.notes.begin(), row.notes.end(), mark);
         m != std::sregex_iterator(); ++m)
        marks.emplace_back(static_cast<std::size_t>(m->position()), std::stoul((*m)[1].str()));
    for (std::size_t i = 0; i < marks.size(); ++i) {
        // A mark's text runs to the next mark, or to the end. "a1 number: x a2 one byte" gives "a1
        // number: x " and "a2 one byte".
        const std::size_t end = i + 1 < marks.size() ? marks[i + 1].first : row.notes.size();
        // A mark past the argument count or at 0 is dropped. Two marks for the same argument are
        // joined.
        if (marks[i].second >= 1 && marks[i].second <= notes.size())
            notes[marks[i].second - 1] += row.notes.substr(marks[i].first, end - marks[i].first);
    }
    return notes;
}

// The export table's int flags (kind "b") and the ints its type notes say go as one byte.
std::vector<std::string> ExportTableIntArguments() {
    std::vector<std::string> out;
    for (const TableRow& row : ExportTable()) {
        const std::vector<std::string> notes = ArgumentNotes(row);
        for (std::size_t i = 0; i < row.params.size() && i < row.types.size(); ++i) {
            if (row.types[i] != "int") continue;
            // Kind "b" makes an int a flag even without a note.
            const bool flag = i < row.kinds.size() && row.kinds[i] == "b";
            // An int whose own note says "one byte" counts as a byte. The same words under another
            // argument's mark do not count.
            if (flag || notes[i].find("one byte") != std::string::npos)
                out.push_back(row.name + " " + row.params[i]);
        }
    }
    return out;
}

// Flags the table leaves to others, each with its reason.
const std::set<std::string> kIntsElsewhere = {
    // The library's own switches: no printer traffic to show them (their settings' tests).
    "TAVRO_Config_Habilita_EAD enable",
    "TAVRO_Sys_Aguardar_Arquivo blockInput",
    "TAVRO_Sys_Aguardar_Arquivo skip",
    "TAVRO_Sys_Bloquear_Entradas block",
    // 1 allows and any other value forbids, as its header says: a choice of 1, not a flag.
    "TAVRO_Configurar_Desconto_ISS allow",
    // Takes the table's next free place, which moves with each call; TAVRO_Config_Forma_Pagamento
    // carries the same flag in the same command.
    "TAVRO_Config_Forma_PagamentoEX linked",
};

TEST_F(NativeNumberArguments, EveryFlagAndByteOfTheExportTableHasARow) {
    std::set<std::string> rows;
    // Only this direction is checked: every int of the table must have a row. A row naming no
    // table int does not fail here.
    for (const IntRow& row : IntRows()) rows.insert(row.name);
    const std::vector<std::string> ints = ExportTableIntArguments();
    // Fewer than 31 int arguments means the file was not read.
    ASSERT_GT(ints.size(), 30u) << "the export table was not read";
    ExpectEachHasARow(ints, rows, kIntsElsewhere);
}

// An int that goes out as one byte of the barcode command is refused past its byte, never sent
// as its low byte (300 would print a barcode 44 dots high); a height or width of 0 is refused too,
// since its zero byte would end the printed line before the bar code, and so is a font below 0
// ('0' + font would be another character, -48 that zero byte).
TEST_F(NativeNumberArguments, ABarcodeByteIsRefusedPastItsByte) {
    // taken is whether both barcode calls must return 0. font defaults to 0, which goes as '0'.
    struct Case {
        int type, height, width, position;
        bool taken;
        int font = 0;
    };
    const Case cases[] = {
        {'A', 80, 2, 0, true},        {'A', 255, 2, 0, true},      {'A', 300, 2, 0, false},
        {'A', -1, 2, 0, false},       {'A', INT_MAX, 2, 0, false}, {'A', 256, 2, 0, false},
        {'A', 80, 300, 0, false},     {'A', 80, 2, 300, false},    {0x141, 80, 2, 0, false},
        {'A', 0, 2, 0, false},        {'A', 80, 0, 0, false},      {'A', 1, 1, 0, true},
        {'A', 80, 2, 0, true, 207},   {'A', 80, 2, 0, false, 208}, {'A', 80, 2, 0, false, -1},
        {'A', 80, 2, 0, false, -'0'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.height << " " << c.width << " "
                                        << c.position << " " << c.font);
        // The kept message settings are checked by their result alone, since nothing goes out at
        // once.
        EXPECT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Configurar_Codigo_Barras_Mensagem)(
                      1, c.type, c.height, c.width, c.position, c.font) == 0,
                  c.taken);
        // The report is closed and then opened again, so each case prints into a fresh report. A
        // failed open stops the test.
        LOAD_EXPORT(TAVRO_NaoFiscal_Fechar_Relatorio_Gerencial)(0);
        ASSERT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Abrir_Relatorio_Gerencial)("1"), 0);
        emulator().ClearFrames();
        // Takes the same five ints as the message call, so both entry points are held to the same
        // bounds.
        const int printed = LOAD_EXPORT(TAVRO_NaoFiscal_Imprimir_Codigo_Barras)(
            c.type, c.height, c.width, c.position, c.font, "7891234567895");
        std::string sent;
        // All native fields are joined into one string, so the barcode bytes are found wherever
        // the command splits them.
        for (const LoggedFrame& f : emulator().Received("COM1"))
            if (f.kind == "native")
                for (const std::string& field : NativeParamsOf(f.bytes)) sent += field;
        if (!c.taken) {
            // A refused print must fail and must not send even the report's other requests.
            EXPECT_NE(printed, 0);
            EXPECT_TRUE(sent.empty()) << "sent although refused";
            continue;
        }
        EXPECT_EQ(printed, 0);
        // Position 0 goes as '0', the font as '0' + font.
        const std::string command = std::string("\x1b\x80") + static_cast<char>(c.type) +
                                    static_cast<char>(c.height) + static_cast<char>(c.width) + '0' +
                                    static_cast<char>('0' + c.font);
        // For case 'A', 80, 2, 0 and font 0, the sent text must contain the fixed prefix followed
        // by 'A', byte 80, byte 2, '0' and '0'.
        EXPECT_NE(sent.find(command), std::string::npos) << "the barcode's bytes as given";
    }
    // Closes the report left open by the last case.
    LOAD_EXPORT(TAVRO_NaoFiscal_Fechar_Relatorio_Gerencial)(0);
}

// The export table's counts of a number's decimals: the ints whose own note says how many of a
// number's digits are decimals.
std::vector<std::string> ExportTableDecimalsArguments() {
    std::vector<std::string> out;
    for (const TableRow& row : ExportTable()) {
        const std::vector<std::string> notes = ArgumentNotes(row);
        // Only int arguments are considered. The phrase must sit in that argument's own note, as
        // ArgumentNotes splits it.
        for (std::size_t i = 0; i < row.params.size() && i < row.types.size(); ++i)
            if (row.types[i] == "int" &&
                (notes[i].find("digits are decimals") != std::string::npos ||
                 notes[i].find("the decimals of") != std::string::npos))
                out.push_back(row.name + " " + row.params[i]);
    }
    return out;
}

TEST_F(NativeNumberArguments, EachDecimalsCountOfTheExportTableHasARow) {
    std::set<std::string> rows;
    for (const auto& row : DecimalsRows()) rows.insert(row.name);
    // Counts the table's decimals arguments for the check below. Fewer than 16 fails the
    // assertion.
    const std::vector<std::string> counts = ExportTableDecimalsArguments();
    ASSERT_GT(counts.size(), 15u) << "the export table was not read";
    // The empty short list means every decimals count of the table must have a row in
    // DecimalsRows.
    ExpectEachHasARow(counts, rows, {});
}

// The same decimals rows run on each printer. On both, the refusal must name the count's own
// place.
TEST_F(NativeNumberArguments, ADecimalsCountThatIsNoneIsRefusedAsItself) { RunDecimalsTable(); }
TEST_F(SecondSetNumberArguments, ADecimalsCountThatIsNoneIsRefusedAsItself) { RunDecimalsTable(); }

}  // namespace
}  // namespace e2e
