#include "taxfiles/xml_export_writer.h"

#include "taxfiles/sped_writer.h"

namespace taxfiles {

namespace {

std::string Attribute(const char* name, const std::string& value) {
    return std::string(" ") + name + "=\"" + XmlExportWriter::Escaped(value) + "\"";
}

std::string Attribute(const char* name, int64_t value) {
    return std::string(" ") + name + "=\"" + std::to_string(value) + "\"";
}

// Amounts with a decimal point: 3750 with two decimals is "37.50".
std::string Decimal(int64_t value, int decimals) {
    std::string text = SpedWriter::Amount(value, decimals);
    for (char& c : text) {
        if (c == ',') c = '.';
    }
    return value < 0 ? "-" + text : text;
}

std::string Flag(char c) { return c == 0 ? std::string() : std::string(1, c); }

}  // namespace

std::string XmlExportWriter::Escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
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
            default:
                out.push_back(static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? ' ' : c);
        }
    }
    return out;
}

int XmlExportWriter::KindOfDenomination(const std::string& denomination) {
    if (denomination == "RZ") return kReductionZ;
    if (denomination == "LX") return kReadingX;
    if (denomination == "MF") return kMemoryReading;
    if (denomination == "RG") return kManagementReport;
    if (denomination == "CC") return kCardVoucher;
    if (denomination == "CN" || denomination == "NC") return kCancellation;
    return 0;
}

bool XmlExportWriter::Open(const std::string& outputPath) {
    Discard();
    if (!output_.Open(outputPath)) return false;
    Write("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<ArquivoECF" +
          Attribute("numeroFabricacao", identity_.serial) +
          Attribute("mfAdicional", Flag(identity_.mfLetter)) +
          Attribute("modelo", identity_.model) + ">\r\n");
    return true;
}

void XmlExportWriter::OpenDocument(const char* element, const CouponValues& v,
                                   const char* counterName) {
    CloseDocument();
    Write(
        std::string("  <") + element + Attribute("coo", v.coo) + Attribute(counterName, v.counter) +
        Attribute("data", v.date) + Attribute("subtotal", Decimal(v.subtotal, 2)) +
        Attribute("desconto", Decimal(v.discount, 2)) +
        Attribute("tipoDesconto", Flag(v.discountKind)) +
        Attribute("acrescimo", Decimal(v.increase, 2)) +
        Attribute("tipoAcrescimo", Flag(v.increaseKind)) +
        Attribute("total", Decimal(v.netTotal, 2)) + Attribute("cancelado", Flag(v.cancelled)) +
        Attribute("consumidor", v.consumerName) +
        Attribute("cpfCnpj", v.consumerTaxId > 0 ? std::to_string(v.consumerTaxId) : "") + ">\r\n");
    openElement_ = element;
    openCoo_ = v.coo;
}

void XmlExportWriter::CloseDocument() {
    if (openElement_ == nullptr) return;
    Write(std::string("  </") + openElement_ + ">\r\n");
    openElement_ = nullptr;
    openCoo_ = -1;
}

void XmlExportWriter::AddCoupon(const CouponValues& values) {
    if (IsOpen()) OpenDocument("Cupom", values, "ccf");
}

void XmlExportWriter::AddNonFiscalVoucher(const CouponValues& values) {
    if (IsOpen()) OpenDocument("ComprovanteNaoFiscal", values, "gnf");
}

void XmlExportWriter::AddItem(const CouponItemValues& i) {
    if (!IsOpen() || i.coo != openCoo_) return;
    Write("    <Item" + Attribute("numero", i.itemNumber) + Attribute("codigo", i.code) +
          Attribute("descricao", i.description) +
          Attribute("quantidade", Decimal(i.quantity, i.quantityDecimals)) +
          Attribute("unidade", i.unit) +
          Attribute("valorUnitario", Decimal(i.unitPrice, i.priceDecimals)) +
          Attribute("desconto", Decimal(i.discount, 2)) +
          Attribute("acrescimo", Decimal(i.increase, 2)) + Attribute("total", Decimal(i.total, 2)) +
          Attribute("totalizador", i.totalizer) + Attribute("cancelado", Flag(i.status)) +
          "/>\r\n");
}

void XmlExportWriter::AddNonFiscalItem(const NonFiscalItemValues& i) {
    if (!IsOpen() || i.coo != openCoo_) return;
    Write("    <Item" + Attribute("numero", i.itemNumber) +
          Attribute("totalizador", i.description) + Attribute("valor", Decimal(i.value, 2)) +
          Attribute("desconto", Decimal(i.discount, 2)) +
          Attribute("acrescimo", Decimal(i.increase, 2)) + Attribute("total", Decimal(i.total, 2)) +
          Attribute("cancelado", Flag(i.status)) + "/>\r\n");
}

void XmlExportWriter::AddPayment(const PaymentValues& p) {
    if (!IsOpen() || p.coo != openCoo_) return;
    Write("    <Pagamento" + Attribute("meio", p.name) + Attribute("valor", Decimal(p.amount, 2)) +
          Attribute("estorno", Flag(p.reversed)) +
          Attribute("valorEstornado", Decimal(p.reversedAmount, 2)) + "/>\r\n");
}

void XmlExportWriter::AddOtherDocument(const OtherDocumentValues& v) {
    if (!IsOpen()) return;
    CloseDocument();
    Write("  <Documento" + Attribute("coo", v.coo) + Attribute("gnf", v.gnf) +
          Attribute("grg", v.grg) + Attribute("cdc", v.cdc) + Attribute("crz", v.crz) +
          Attribute("denominacao", v.denomination) + Attribute("data", v.date) +
          Attribute("hora", v.time) + "/>\r\n");
}

bool XmlExportWriter::Close() {
    if (!IsOpen()) return false;
    CloseDocument();
    Write("</ArquivoECF>\r\n");
    return output_.Commit();
}

void XmlExportWriter::Discard() {
    output_.Discard();
    openElement_ = nullptr;
    openCoo_ = -1;
}

}  // namespace taxfiles
