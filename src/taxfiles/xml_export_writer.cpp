/*
 * Writes the XML export of a run's documents. The root element is opened lazily, with the printer
 * identity set at that moment. Each coupon or voucher gets its own element, with its items and
 * payments nested inside, and other documents get self-closed elements. Each line is built in the
 * reused line_ buffer by the local escaping and formatting helpers, then written at once. At most
 * one document element is open at a time, and anything that starts another document, or Close,
 * ends it first. Close ends the root and commits the output, while Discard drops it.
 */
#include "taxfiles/xml_export_writer.h"

#include <string_view>

#include "taxfiles/number_text.h"

namespace taxfiles {

namespace {

// Whether a character of a text is written otherwise than as itself.
bool NeedsEscape(char c) {
    switch (c) {
        case '&':
        case '<':
        case '>':
        case '"':
        case '\'':
        // DEL and every byte below 0x20 count as control characters; bytes from 0x80 up pass
        // through unchanged under the declared ISO-8859-1 encoding.
        case 0x7F:
            return true;
        default:
            return static_cast<unsigned char>(c) < 0x20;
    }
}

void AppendEscaped(std::string& out, std::string_view text) {
    // Most texts hold nothing to escape: each run of plain characters goes in at once.
    while (!text.empty()) {
        // For "A&B" this appends "A", then "&amp;", and on the next pass "B", which has nothing
        // left to escape.
        std::size_t plain = 0;
        while (plain < text.size() && !NeedsEscape(text[plain])) ++plain;
        out.append(text.data(), plain);
        if (plain == text.size()) return;
        const char c = text[plain];
        text.remove_prefix(plain + 1);
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default:  // a control character
                // Tab, line feed and carriage return become blanks too, like every other control
                // character.
                out.push_back(' ');
        }
    }
}

// ` name="` before a value, `"` after it.
void OpenValue(std::string& out, const char* name) {
    out += ' ';
    out += name;
    out += "=\"";
}

void Attribute(std::string& out, const char* name, std::string_view value) {
    OpenValue(out, name);
    AppendEscaped(out, value);
    out += '"';
}

void Attribute(std::string& out, const char* name, int64_t value) {
    OpenValue(out, name);
    AppendNumber(out, value);
    out += '"';
}

// Amounts with a decimal point: 3750 with two decimals is "37.50".
void Decimal(std::string& out, const char* name, int64_t value, int decimals) {
    OpenValue(out, name);
    // For -3750 with two decimals, the minus sign is written first and then the magnitude's
    // "37.50".
    if (value < 0) out += '-';
    AppendFixedPoint(out, Magnitude(value), decimals, '.');
    out += '"';
}

// A one-letter value; the character 0 (no information) gives an empty one.
void Flag(std::string& out, const char* name, char c) {
    // The view points at the parameter c, which lives until Attribute has copied it into out.
    Attribute(out, name, c == 0 ? std::string_view() : std::string_view(&c, 1));
}

}  // namespace

std::string XmlExportWriter::Escaped(const std::string& text) {
    std::string out;
    AppendEscaped(out, text);
    return out;
}

int XmlExportWriter::KindOfDenomination(const std::string& denomination) {
    if (denomination == "RZ") return kReductionZ;
    if (denomination == "LX") return kReadingX;
    if (denomination == "MF") return kMemoryReading;
    if (denomination == "RG") return kManagementReport;
    if (denomination == "CC") return kCardVoucher;
    // A receipt ("CN") is exported as the receipt it is (AddNonFiscalVoucher), under the mask of
    // receipts; its cancellation is a document of its own.
    if (denomination == "NC") return kCancellation;
    return 0;
}

bool XmlExportWriter::Open(const std::string& outputPath) {
    // Anything left from an earlier open is dropped and the state is reset, so the new file starts
    // with its own declaration and no open document.
    Discard();
    return output_.Open(outputPath);
}

void XmlExportWriter::StartFile() {
    // StartFile is called before every document and at Close, so a file with no documents still
    // gets the declaration and an empty root element.
    if (started_) return;
    started_ = true;
    // Lines end in CRLF throughout, and the identity written is the one set at this point, not at
    // Open.
    line_ = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<ArquivoECF";
    Attribute(line_, "numeroFabricacao", identity_.serial);
    Flag(line_, "mfAdicional", identity_.mfLetter);
    Attribute(line_, "modelo", identity_.model);
    line_ += ">\r\n";
    Write();
}

void XmlExportWriter::OpenDocument(const char* element, const CouponValues& v,
                                   const char* counterName) {
    StartFile();
    CloseDocument();
    line_ = "  <";
    line_ += element;
    Attribute(line_, "coo", v.coo);
    Attribute(line_, counterName, v.counter);
    Attribute(line_, "data", v.date);
    Decimal(line_, "subtotal", v.subtotal, 2);
    Decimal(line_, "desconto", v.discount, 2);
    Flag(line_, "tipoDesconto", v.discountKind);
    Decimal(line_, "acrescimo", v.increase, 2);
    Flag(line_, "tipoAcrescimo", v.increaseKind);
    Decimal(line_, "total", v.netTotal, 2);
    Flag(line_, "cancelado", v.cancelled);
    Attribute(line_, "consumidor", v.consumerName);
    // A tax id of 0 or less gives an empty cpfCnpj rather than "0".
    if (v.consumerTaxId > 0) {
        Attribute(line_, "cpfCnpj", v.consumerTaxId);
    } else {
        Attribute(line_, "cpfCnpj", "");
    }
    line_ += ">\r\n";
    Write();
    openElement_ = element;
    openCoo_ = v.coo;
}

void XmlExportWriter::CloseDocument() {
    if (openElement_ == nullptr) return;
    line_ = "  </";
    line_ += openElement_;
    line_ += ">\r\n";
    Write();
    openElement_ = nullptr;
    // Once the element is closed, openCoo_ no longer equals the closed document's COO, so its late
    // items and payments are dropped.
    openCoo_ = -1;
}

void XmlExportWriter::AddCoupon(const CouponValues& values) {
    if (IsOpen()) OpenDocument("Cupom", values, "ccf");
}

void XmlExportWriter::AddNonFiscalVoucher(const CouponValues& values) {
    if (IsOpen()) OpenDocument("ComprovanteNaoFiscal", values, "gnf");
}

void XmlExportWriter::AddItem(const CouponItemValues& i) {
    // Items that come with no document open, or whose COO differs from the open document's, are
    // skipped rather than written under the wrong element.
    if (!IsOpen() || i.coo != openCoo_) return;
    line_ = "    <Item";
    Attribute(line_, "numero", i.itemNumber);
    Attribute(line_, "codigo", i.code);
    Attribute(line_, "descricao", i.description);
    Decimal(line_, "quantidade", i.quantity, i.quantityDecimals);
    Attribute(line_, "unidade", i.unit);
    Decimal(line_, "valorUnitario", i.unitPrice, i.priceDecimals);
    Decimal(line_, "desconto", i.discount, 2);
    Decimal(line_, "acrescimo", i.increase, 2);
    Decimal(line_, "total", i.total, 2);
    Attribute(line_, "totalizador", i.totalizer);
    Flag(line_, "cancelado", i.status);
    line_ += "/>\r\n";
    Write();
}

void XmlExportWriter::AddNonFiscalItem(const NonFiscalItemValues& i) {
    if (!IsOpen() || i.coo != openCoo_) return;
    line_ = "    <Item";
    Attribute(line_, "numero", i.itemNumber);
    Attribute(line_, "totalizador", i.description);
    Decimal(line_, "valor", i.value, 2);
    Decimal(line_, "desconto", i.discount, 2);
    Decimal(line_, "acrescimo", i.increase, 2);
    Decimal(line_, "total", i.total, 2);
    Flag(line_, "cancelado", i.status);
    line_ += "/>\r\n";
    Write();
}

void XmlExportWriter::AddPayment(const PaymentValues& p) {
    if (!IsOpen() || p.coo != openCoo_) return;
    line_ = "    <Pagamento";
    Attribute(line_, "meio", p.name);
    Decimal(line_, "valor", p.amount, 2);
    Flag(line_, "estorno", p.reversed);
    Decimal(line_, "valorEstornado", p.reversedAmount, 2);
    line_ += "/>\r\n";
    Write();
}

void XmlExportWriter::AddOtherDocument(const OtherDocumentValues& v) {
    if (!IsOpen()) return;
    StartFile();
    // Other documents are not nested: the open coupon or voucher is closed first, and this element
    // closes itself.
    CloseDocument();
    line_ = "  <Documento";
    Attribute(line_, "coo", v.coo);
    Attribute(line_, "gnf", v.gnf);
    Attribute(line_, "grg", v.grg);
    Attribute(line_, "cdc", v.cdc);
    Attribute(line_, "crz", v.crz);
    Attribute(line_, "denominacao", v.denomination);
    Attribute(line_, "data", v.date);
    Attribute(line_, "hora", v.time);
    line_ += "/>\r\n";
    Write();
}

bool XmlExportWriter::Close() {
    if (!IsOpen()) return false;
    // Calling StartFile here keeps the output well-formed even when no document was added.
    StartFile();
    CloseDocument();
    line_ = "</ArquivoECF>\r\n";
    Write();
    // The result is the commit's, and per the header the file takes its final name at this close.
    return output_.Commit();
}

void XmlExportWriter::Discard() {
    output_.Discard();
    started_ = false;
    openElement_ = nullptr;
    openCoo_ = -1;
}

}  // namespace taxfiles
