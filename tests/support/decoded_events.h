#pragma once
// A detail-tape document sink that keeps every event as one line of text, so that two decodes
// (of two images, or of one image written two ways) compare as two lists.

#include <string>
#include <string_view>
#include <vector>

#include "detailtape/document_sink.h"

namespace testsupport {

struct DecodedEvents : detailtape::DocumentSink {
    std::vector<std::string> events;
    std::vector<std::string> failures;
    std::string serial;
    int ends = 0;

    static std::string Head(const detailtape::DocumentHead& d) {
        return std::to_string(d.coo) + "/" + std::to_string(d.key);
    }
    void Add(const detailtape::DocumentHead& d, std::string what) {
        events.push_back(Head(d) + " " + what);
    }
    void OnImage(const detailtape::ImageIdentity& id) override { serial = id.serial; }
    void OnDocumentStart(const detailtape::DocumentHead& d) override {
        Add(d, "start type " + std::to_string(d.type) + " day " + std::to_string(d.day) + " s " +
                   std::to_string(d.seconds) + " crz " + std::to_string(d.crz) + " counter " +
                   std::to_string(d.counter));
    }
    void OnItem(const detailtape::DocumentHead& d, const detailtape::SoldItem& i) override {
        Add(d, "item " + std::to_string(i.number) + " " + i.code + " " + i.description + " " +
                   std::to_string(i.quantity) + " " + i.unit + " " + std::to_string(i.unitPrice) +
                   " " + i.taxCode + " " + std::to_string(i.total));
    }
    void OnItemCancellation(const detailtape::DocumentHead& d,
                            const detailtape::ItemCancellation& c) override {
        Add(d, "item-cancel " + std::to_string(c.number) + " " + std::to_string(c.amount));
    }
    void OnItemAdjustment(const detailtape::DocumentHead& d,
                          const detailtape::ItemAdjustment& a) override {
        Add(d, "item-adjust " + std::to_string(a.number) + " " + a.kind + " " +
                   std::to_string(a.amount));
    }
    void OnSubtotalAdjustment(const detailtape::DocumentHead& d,
                              const detailtape::SubtotalAdjustment& a) override {
        Add(d, std::string("subtotal ") + a.kind + " " + std::to_string(a.amount) +
                   (a.percentage != 0 ? " %" + std::to_string(a.percentage) : ""));
    }
    void OnPaymentMove(const detailtape::DocumentHead& d,
                       const detailtape::PaymentMove& m) override {
        Add(d, "move " + std::to_string(m.coo) + " " + m.from + " " + m.to + " " +
                   std::to_string(m.amount));
    }
    void OnPayment(const detailtape::DocumentHead& d, const detailtape::Payment& p) override {
        Add(d, "payment " + p.name + " " + std::to_string(p.amount) + " " + p.reversed + " " +
                   std::to_string(p.reversedAmount));
    }
    void OnChange(const detailtape::DocumentHead& d, int64_t amount) override {
        Add(d, "change " + std::to_string(amount));
    }
    void OnTotal(const detailtape::DocumentHead& d, const detailtape::DocumentTotal& t) override {
        Add(d, "total " + std::to_string(t.total) + " " + std::to_string(t.gross));
    }
    void OnCancellation(const detailtape::DocumentHead& d,
                        const detailtape::Cancellation& c) override {
        Add(d, "cancels " + std::to_string(c.coo) + " " + std::to_string(c.amount));
    }
    void OnNonFiscalItem(const detailtape::DocumentHead& d,
                         const detailtape::NonFiscalItem& n) override {
        Add(d, "nonfiscal " + std::to_string(n.totaliser) + " " + n.name + " " +
                   std::to_string(n.amount));
    }
    void OnConsumer(const detailtape::DocumentHead& d, const detailtape::Consumer& c) override {
        Add(d, "consumer " + c.id + "|" + c.name + "|" + c.address);
    }
    void OnPrintedLine(const detailtape::DocumentHead& d, std::string_view line) override {
        Add(d, "line " + std::string(line));
    }
    void OnReductionFigures(const detailtape::DocumentHead& d,
                            const detailtape::ReductionFigures& f) override {
        Add(d, "figures " + std::to_string(f.crz) + " " + std::to_string(f.grossSale) + " " +
                   std::to_string(f.grandTotal));
    }
    void OnDocumentEnd(const detailtape::DocumentHead& d,
                       const detailtape::DocumentEnd& e) override {
        Add(d, "end " + std::to_string(e.day) + " " + std::to_string(e.seconds));
    }
    void OnImageEnd() override { ++ends; }
    void OnFailure(std::string_view why) override { failures.emplace_back(why); }
};

}  // namespace testsupport
