// Business days drawn at random, each closed by a reduction Z and held against it on both paths
// (day_against_z.h): the post-reduction job's files from the sales journal, and the data-file
// job's from the printer's memories. A hand-made table of document shapes misses what their
// mixture does; these days mix them as a shop does: 2 to 8 coupons of 1 to 6 items at every kind
// of rate the printer has (ISSQN and substitution, exempt and not taxed among them, rates
// registered after the table's own), weighed quantities whose totals fall between cents, item
// and subtotal discounts and increases by amount and by percentage (some taken back), items
// cancelled whole and in part, coupons cancelled open and after their close, several payments
// with change, receipts with their discounts, cancelled open and after their close, a change
// fund, a withdrawal, a reading X, a day opened by its reading or by its first document, and
// the Z.
//
// Each day comes from a seed of its own (splitmix64), which its case's name carries; a failing
// case prints the day's steps as the shop played them and the filter that plays it again alone.
// TAVRO_RANDOM_DAYS=N widens the wide tables to the seeds up to N (cases that exist only in a
// run given the variable: run the test program itself, as
// `TAVRO_RANDOM_DAYS=200 build/tests/e2e_tests --gtest_filter='Wide*/RandomDay.*'`).
//
// The second table plays the same days with one reply lost on a step drawn from the seed:
// spoiled on the line (quick), or never sent (slow: the library waits out its time-outs). The
// library does not know whether the printer did what the call asked, so the shop does not
// repeat the call: it goes on with the document's remaining steps (any of which the printer may
// now refuse), cancels the document if the printer still holds it open, and goes on with the
// day to its Z. The day must still end with its files equal to the Z; a document the journal
// names incomplete is taken only where the printer cannot tell it (see the test).

#include <strings.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "e2e/day_against_z.h"

namespace e2e {
namespace {

// The test's own generator (splitmix64): the same seed draws the same day on every machine.
class Draw {
public:
    explicit Draw(uint64_t seed) : state_(seed) {}
    uint64_t Next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // lo..hi, both included.
    int64_t Between(int64_t lo, int64_t hi) {
        return lo + static_cast<int64_t>(Next() % static_cast<uint64_t>(hi - lo + 1));
    }
    bool Chance(int percent) { return Between(1, 100) <= percent; }
    template <class T>
    const T& Pick(const std::vector<T>& from) {
        return from[static_cast<size_t>(Next() % from.size())];
    }

private:
    uint64_t state_;
};

struct Profile {
    const char* name;
    const char* serial;
    int generation;
};

enum class Fault { kNone, kSpoiled, kDropped };

struct DayCase {
    Profile profile;
    uint64_t seed;
    Fault fault;
};
void PrintTo(const DayCase& c, std::ostream* os) {
    *os << c.profile.name << " seed " << c.seed
        << (c.fault == Fault::kSpoiled   ? " spoiled"
            : c.fault == Fault::kDropped ? " dropped"
                                         : "");
}

class RandomDay;
// One call of the shop: its text for the trace, the native command whose reply a fault takes,
// the document it belongs to. `said` receives what was decided when it ran (a payment's amount).
struct Step {
    std::string text;
    const char* command;  // nullptr: never faulted
    int document;
    std::function<int(RandomDay&, std::string& said)> call;
};

struct DayPlan {
    bool issDiscount = false;
    std::vector<std::pair<std::string, int>> registeredRates;  // rate, 1 for ISSQN
    std::vector<Step> steps;
};

std::string Money(int64_t cents) {
    char text[32];
    std::snprintf(text, sizeof text, "%lld.%02lld", static_cast<long long>(cents / 100),
                  static_cast<long long>(cents % 100));
    return text;
}
std::string Quantity(int64_t thousandths) {
    char text[32];
    std::snprintf(text, sizeof text, "%lld.%03lld", static_cast<long long>(thousandths / 1000),
                  static_cast<long long>(thousandths % 1000));
    return text;
}
std::string Percent(int64_t hundredths) { return Money(hundredths) + " %"; }

DayPlan DrawDay(uint64_t seed);

class RandomDay : public JournalDayTest, public ::testing::WithParamInterface<DayCase> {
public:
    RandomDay() : plan_(DrawDay(GetParam().seed)) {}

    EmulatorOptions EmulatorSetup() const override {
        EmulatorOptions o;
        o.usb = false;
        o.state["profile"] = GetParam().profile.name;
        o.state["iss_discount"] = plan_.issDiscount ? "S" : "N";
        // A receipt's own totaliser beside the withdrawal's and the change fund's.
        o.state["nonfiscal_table"] = "Sangria,Suprimento,Recebimento";
        return o;
    }

    void TearDown() override {
        if (HasFailure()) {
            const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
            std::printf(
                "The day of seed %llu on %s, as the shop played it; it plays again alone "
                "with --gtest_filter='%s.%s' (TAVRO_RANDOM_DAYS=%llu for a seed beyond "
                "the listed ones):\n%s",
                static_cast<unsigned long long>(GetParam().seed), GetParam().profile.name,
                test->test_suite_name(), test->name(),
                static_cast<unsigned long long>(GetParam().seed), trace_.c_str());
        }
        JournalDayTest::TearDown();
    }

    // The amount the shop reads as due on the open coupon or receipt (0 when it cannot).
    int64_t Due(bool receipt) {
        char text[32] = {};
        const int r = receipt ? LOAD_EXPORT(TAVRO_NaoFiscal_Obter_SubTotal)(text)
                              : LOAD_EXPORT(TAVRO_Fiscal_Obter_SubTotal)(text);
        return r == 0 ? std::atoll(text) : 0;
    }

    // Which document the printer holds open, as its fiscal status word's low bits tell the shop:
    // 1 a coupon, 8 a non-fiscal one, 0 none.
    int OpenDocument() {
        char printer[40] = {}, fiscal[40] = {}, code[16] = {}, message[256] = {};
        if (LOAD_EXPORT(TAVRO_Obter_Estado_ImpressoraEX)(printer, fiscal, code, message) != 0)
            return -1;
        const std::string bits(fiscal);
        if (bits.size() != 16) return -1;
        return std::stoi(bits.substr(12), nullptr, 2);
    }

    // The printer's COO as the emulator's state holds it (no command sent for it).
    int64_t Coo() { return std::atoll(emulator().ReadState()["counters"].c_str()); }

    std::string Serial() const { return GetParam().profile.serial; }

    // Whether the printer refused the last call with this return code ("%04X").
    bool Refused(const char* code) {
        char printer[40] = {}, fiscal[40] = {}, text[16] = {}, message[256] = {};
        if (LOAD_EXPORT(TAVRO_Obter_Estado_ImpressoraEX)(printer, fiscal, text, message) != 0)
            return false;
        return strcasecmp(text, code) == 0;
    }

    // What the shop paid on the open document so far, as far as it knows.
    int64_t paid_ = 0;
    // The printer refused the coupon's last subtotal discount.
    bool subtotalRefused_ = false;

protected:
    const DayPlan plan_;
    std::string trace_;
};

// The step the fault takes: one of the day's steps that sends a command of its own, drawn from
// the seed (the day itself is the clean day of the same seed).
size_t FaultedStep(const DayPlan& plan, uint64_t seed, Fault fault) {
    std::vector<size_t> candidates;
    for (size_t i = 0; i < plan.steps.size(); ++i)
        if (plan.steps[i].command != nullptr) candidates.push_back(i);
    Draw draw(seed ^ (0xFA017ull + static_cast<uint64_t>(fault)));
    return draw.Pick(candidates);
}

#define CALL(t, f) (t).Export<decltype(f)>(#f)

// The printer's refusals a day takes as part of it: a subtotal discount beyond what it may fall
// on ("Valor de desconto ou acrescimo nao permitido"), and the take-back of one it refused ("Nao
// ha desconto ou acrescimo a cancelar").
constexpr const char* kBeyondItsBase = "0A0C";
constexpr const char* kNothingToTakeBack = "0A1C";

// ---- The day's draw ----------------------------------------------------------------------

struct Product {
    std::string code, description, tax;
};

// Items of an open coupon, as the plan knows them.
struct DraftItem {
    std::string tax;
    int64_t quantity, price, total;
    bool discounted = false, increased = false, cancelled = false, cut = false;
    int64_t remaining;
};

class DayDrawer {
public:
    explicit DayDrawer(uint64_t seed) : d_(seed) {}

    DayPlan Run() {
        plan_.issDiscount = d_.Chance(50);
        std::vector<std::string> taxes = {"1800", "1200", "0700", "2500", "Tb", "0500", "0200",
                                          "Sa",   "F",    "I",    "N",    "FS", "IS",   "NS"};
        // A rate registered after the table's own: its letter follows theirs, out of the
        // order of the rates.
        if (d_.Chance(50)) {
            plan_.registeredRates.push_back({"1500", 0});
            taxes.push_back("1500");
        }
        if (d_.Chance(35)) {
            plan_.registeredRates.push_back({"0300", 1});
            taxes.push_back("0300");
        }
        static const char* const names[] = {"ARROZ 5 KG",  "FEIJAO 1 KG", "OLEO DE SOJA",
                                            "ACUCAR 1 KG", "CAFE 500 G",  "QUEIJO KG",
                                            "PRESUNTO KG", "INSTALACAO",  "SACOLA",
                                            "MANUTENCAO",  "LEITE 1 L",   "PAO FRANCES"};
        for (int i = 0; i < 12; ++i) {
            char code[16];
            std::snprintf(code, sizeof code, "78910001%05d", i + 1);
            catalogue_.push_back({code, names[i], d_.Pick(taxes)});
        }

        enum Kind { kCoupon, kReceipt, kChangeFund, kWithdrawal, kReadingX };
        std::vector<Kind> kinds(static_cast<size_t>(d_.Between(2, 8)), kCoupon);
        for (int64_t n = d_.Between(0, 2); n > 0; --n) kinds.push_back(kReceipt);
        if (d_.Chance(50)) kinds.push_back(kChangeFund);
        if (d_.Chance(40)) kinds.push_back(kWithdrawal);
        if (d_.Chance(50)) kinds.push_back(kReadingX);
        for (size_t i = kinds.size(); i > 1; --i)
            std::swap(kinds[i - 1], kinds[static_cast<size_t>(d_.Next() % i)]);
        if (d_.Chance(40)) {
            NewDocument();
            Add("open the day", "0805", [](RandomDay& t, std::string&) {
                return CALL(t, TAVRO_RelatorioFiscal_Abrir_Jornada)();
            });
        }
        for (Kind k : kinds) {
            switch (k) {
                case kCoupon:
                    Coupon();
                    break;
                case kReceipt:
                    Receipt();
                    break;
                case kChangeFund: {
                    const int64_t amount = d_.Between(1000, 20000);
                    NewDocument();
                    Add("change fund " + Money(amount), "0E06",
                        [amount](RandomDay& t, std::string&) {
                            return CALL(t, TAVRO_NaoFiscal_Fundo_Troco)(
                                std::to_string(amount).c_str(), 2);
                        });
                    break;
                }
                case kWithdrawal: {
                    const int64_t amount = d_.Between(100, 5000);
                    NewDocument();
                    Add("withdrawal " + Money(amount), "0E06",
                        [amount](RandomDay& t, std::string&) {
                            return CALL(t, TAVRO_NaoFiscal_Sangria)(std::to_string(amount).c_str(),
                                                                    2);
                        });
                    break;
                }
                case kReadingX:
                    NewDocument();
                    Add("reading X", "0802", [](RandomDay& t, std::string&) {
                        return CALL(t, TAVRO_RelatorioFiscal_LeituraX)();
                    });
                    break;
            }
        }
        return std::move(plan_);
    }

private:
    void NewDocument() { ++documents_; }
    void Add(std::string text, const char* command,
             std::function<int(RandomDay&, std::string&)> call) {
        const int document = documents_ - 1;
        plan_.steps.push_back(
            {"doc " + std::to_string(document) + ": " + text, command, document, std::move(call)});
    }

    // An adjustment's value as the library takes it: cents or hundredths of a percent.
    struct Adjustment {
        bool discount, percent;
        int64_t value;
        std::string Text() const {
            return std::string(discount ? "discount " : "increase ") +
                   (percent ? Percent(value) : Money(value));
        }
    };

    // An adjustment of an item of this total: a discount never beyond half of it, a percentage
    // whose amount is at least two cents.
    std::optional<Adjustment> ItemAdjustment(int64_t total, bool discount) {
        Adjustment a{discount, d_.Chance(50), 0};
        if (a.percent) {
            a.value = discount ? d_.Between(1, 5000) : d_.Between(1, 3000);
            if (a.value * total < 20000) a.value = (20000 + total - 1) / total;
            if (a.value > (discount ? 5000 : 3000)) return std::nullopt;
        } else {
            if (discount && total < 4) return std::nullopt;
            a.value = discount ? d_.Between(1, total / 2) : d_.Between(1, 500);
        }
        return a;
    }

    void Coupon() {
        NewDocument();
        Add("open a coupon", "0A01", [](RandomDay& t, std::string&) {
            t.paid_ = 0;
            return CALL(t, TAVRO_Fiscal_Abrir_Cupom)("", "", "", "", 0);
        });
        std::vector<DraftItem> items;
        const int64_t count = d_.Between(1, 6);
        for (int64_t n = 0; n < count; ++n) {
            const Product& p = catalogue_[static_cast<size_t>(d_.Next() % catalogue_.size())];
            const bool weighed = d_.Chance(40);
            const int64_t quantity = weighed ? d_.Between(1, 9999) : 1000 * d_.Between(1, 5);
            int64_t price = d_.Between(1, 9999);
            if (quantity * price < 3000) price = (3000 + quantity - 1) / quantity;
            const bool rounded = d_.Chance(50);
            const int64_t total =
                rounded ? (quantity * price + 500) / 1000 : quantity * price / 1000;
            items.push_back({p.tax, quantity, price, total});
            items.back().remaining = quantity;
            const std::string unit = weighed ? "kg" : "un";
            Add("sell " + Quantity(quantity) + " " + unit + " " + p.description + " at " +
                    Money(price) + ", " + p.tax + (rounded ? ", rounded" : ", truncated"),
                "0A02", [p, quantity, price, unit, rounded](RandomDay& t, std::string&) {
                    return CALL(t, TAVRO_Fiscal_Vender_Item)(
                        p.code.c_str(), p.description.c_str(), std::to_string(quantity).c_str(), 3,
                        unit.c_str(), std::to_string(price).c_str(), 2, p.tax.c_str(),
                        rounded ? 1 : 0);
                });
            // Its own discount or increase, sometimes both (the other after the first).
            if (d_.Chance(30)) {
                const bool discountFirst = d_.Chance(60), both = d_.Chance(25);
                for (const bool discount : {discountFirst, !discountFirst}) {
                    if (discount != discountFirst && !both) break;
                    const auto a = ItemAdjustment(total, discount);
                    if (!a) continue;
                    (a->discount ? items.back().discounted : items.back().increased) = true;
                    Add("item " + a->Text(), "0A04", [adj = *a](RandomDay& t, std::string&) {
                        return CALL(t, TAVRO_Fiscal_Desconto_Acrescimo_Item)(
                            std::to_string(adj.value).c_str(), 2, adj.discount ? 1 : 0,
                            adj.percent ? 1 : 0);
                    });
                    if (d_.Chance(10)) {
                        Add("take the item's " + std::string(discount ? "discount" : "increase") +
                                " back",
                            "0A18", [discount](RandomDay& t, std::string&) {
                                return CALL(t, TAVRO_Fiscal_Cancelar_Desconto_Acrescimo_Item)(
                                    discount ? 1 : 0);
                            });
                    }
                }
            }
        }
        // An earlier item adjusted by its number, in a kind it has not been given yet.
        if (items.size() > 1 && d_.Chance(20)) {
            const size_t i = static_cast<size_t>(d_.Next() % (items.size() - 1));
            const bool discount = d_.Chance(50);
            if (!(discount ? items[i].discounted : items[i].increased)) {
                if (const auto a = ItemAdjustment(items[i].total, discount)) {
                    (discount ? items[i].discounted : items[i].increased) = true;
                    Add("item " + std::to_string(i + 1) + " " + a->Text(), "0A07",
                        [adj = *a, i](RandomDay& t, std::string&) {
                            return CALL(t, TAVRO_Fiscal_Desconto_Acrescimo_ItemEX)(
                                std::to_string(i + 1).c_str(), std::to_string(adj.value).c_str(), 2,
                                adj.discount ? 1 : 0, adj.percent ? 1 : 0);
                        });
                }
            }
        }
        // Cancellations, always leaving one item that stands.
        auto standing = [&] {
            return std::count_if(items.begin(), items.end(),
                                 [](const DraftItem& i) { return !i.cancelled; });
        };
        for (size_t i = 0; i < items.size(); ++i) {
            DraftItem& item = items[i];
            const std::string number = std::to_string(i + 1);
            if (!item.discounted && !item.increased && item.remaining >= 2 && d_.Chance(15)) {
                const int64_t cut = d_.Between(1, item.remaining - 1);
                item.remaining -= cut;
                item.cut = true;
                Add("cancel " + Quantity(cut) + " of item " + number, "0A15",
                    [number, cut](RandomDay& t, std::string&) {
                        return CALL(t, TAVRO_Fiscal_Cancelar_Item_Parcial)(
                            number.c_str(), std::to_string(cut).c_str(), 3);
                    });
            }
            if (standing() > 1 && d_.Chance(item.cut ? 30 : 12)) {
                item.cancelled = true;
                Add("cancel item " + number, "0A18", [number](RandomDay& t, std::string&) {
                    return CALL(t, TAVRO_Fiscal_Cancelar_Item)(number.c_str());
                });
            }
        }

        const int fate = static_cast<int>(d_.Between(1, 100));
        const bool cancelledOpen = fate > 70 && fate <= 85, cancelledClosed = fate > 85;
        const int64_t cancelAt = d_.Between(0, 2);  // after the items, adjustments, a payment
        auto cancel = [&](const char* when) {
            Add(std::string("cancel the coupon ") + when, "0A18",
                [](RandomDay& t, std::string&) { return CALL(t, TAVRO_Fiscal_Cancelar_Cupom)(); });
        };
        if (cancelledOpen && cancelAt == 0) return cancel("open");

        // The printer takes one subtotal adjustment at a time: a discount or an increase, and
        // another once the first is taken back. A discount may reach beyond what it may fall on
        // (with the ISS-discount setting off, not the services under substitution, exempt or not
        // taxed): the printer refuses it, and the day goes on without it.
        for (bool again = d_.Chance(35); again;) {
            const bool discount = d_.Chance(60), percent = d_.Chance(50);
            // Drawn against the subtotal the printer gives when the step runs.
            const int64_t share =
                percent ? d_.Between(1, discount ? 3000 : 2000) : d_.Between(1, discount ? 30 : 20);
            Add(std::string("subtotal ") + (discount ? "discount " : "increase ") +
                    (percent ? Percent(share) : std::to_string(share) + " % of it in cents"),
                "0A04", [discount, percent, share](RandomDay& t, std::string& said) {
                    const int64_t due = t.Due(false);
                    bool byPercent = percent;
                    int64_t value = share;
                    if (byPercent) {
                        if (due > 0 && value * due < 20000)
                            value = std::min<int64_t>(9999, (20000 + due - 1) / due);
                        if (value * due < 20000) byPercent = false;
                    }
                    if (!byPercent)
                        value = std::max<int64_t>(1, due * share / (percent ? 10000 : 100));
                    said = (byPercent ? Percent(value) : Money(value)) + " of " + Money(due);
                    const int r = CALL(t, TAVRO_Fiscal_Desconto_Acrescimo_Subtotal)(
                        std::to_string(value).c_str(), 2, discount ? 1 : 0, byPercent ? 1 : 0);
                    t.subtotalRefused_ = r != 0 && discount && t.Refused(kBeyondItsBase);
                    if (t.subtotalRefused_) said += ", refused: beyond what it may fall on";
                    return t.subtotalRefused_ ? 0 : r;
                });
            again = false;
            if (d_.Chance(15)) {
                // A discount the printer refused leaves nothing to take back: it says so.
                Add(std::string("take the subtotal ") + (discount ? "discount" : "increase") +
                        " back",
                    "0A18", [discount](RandomDay& t, std::string& said) {
                        const int r = CALL(
                            t, TAVRO_Fiscal_Cancelar_Acrescimo_Desconto_Subtotal)(discount ? 1 : 0);
                        if (r == 0 || !t.subtotalRefused_ || !t.Refused(kNothingToTakeBack))
                            return r;
                        said = "refused: there is none";
                        return 0;
                    });
                again = d_.Chance(50);
            }
        }
        if (cancelledOpen && cancelAt == 1) return cancel("open");

        Payments(false, cancelledOpen && cancelAt == 2);
        if (cancelledOpen && cancelAt == 2) return cancel("open, paid in part");
        Add("close the coupon", "0A06",
            [](RandomDay& t, std::string&) { return CALL(t, TAVRO_Fiscal_Fechar_Cupom)(0, 0); });
        if (cancelledClosed) cancel("after its close");
    }

    // One to three payments in cash or by cheque (both give change) of the amount the printer
    // gives as due; the last pays what is left and sometimes more. `partOnly`: one payment of
    // part of it.
    void Payments(bool receipt, bool partOnly) {
        const int64_t count = partOnly ? 1 : d_.Between(1, 3);
        for (int64_t n = 1; n <= count; ++n) {
            const bool last = n == count && !partOnly;
            const char* method = d_.Chance(70) ? "01" : "02";
            const int64_t share = d_.Between(10, 60);  // percent of what is left
            const int64_t change = last && d_.Chance(30) ? d_.Between(1, 5000) : 0;
            std::string text = std::string("pay ") + (last ? "what is left" : "part") +
                               (change ? " and " + Money(change) + " more" : "") + " in " + method;
            Add(text, receipt ? "0E1A" : "0A05",
                [receipt, method, share, change, last](RandomDay& t, std::string& said) {
                    const int64_t due = t.Due(receipt);
                    const int64_t left = due - t.paid_;
                    int64_t amount = last ? left + change : left * share / 100;
                    if (amount <= 0) amount = 1;
                    said = Money(amount) + " of " + Money(due);
                    const int r = receipt ? CALL(t, TAVRO_NaoFiscal_Pagamento)(
                                                method, std::to_string(amount).c_str(), 2, "", "")
                                          : CALL(t, TAVRO_Fiscal_Pagamento)(
                                                method, std::to_string(amount).c_str(), 2, "", "");
                    if (r == 0) t.paid_ += amount;
                    return r;
                });
        }
    }

    void Receipt() {
        NewDocument();
        Add("open a receipt", "0E01", [](RandomDay& t, std::string&) {
            t.paid_ = 0;
            return CALL(t, TAVRO_NaoFiscal_Abrir_Comprovante)("", "", "", "", 0);
        });
        const int64_t count = d_.Between(1, 3);
        for (int64_t n = 0; n < count; ++n) {
            const int64_t amount = d_.Between(100, 20000);
            Add("receive " + Money(amount), "0E15", [amount](RandomDay& t, std::string&) {
                return CALL(t, TAVRO_NaoFiscal_Vender_Item)("03", std::to_string(amount).c_str(),
                                                            2);
            });
            if (d_.Chance(20)) {
                if (const auto a = ItemAdjustment(amount, d_.Chance(60)))
                    Add("item " + a->Text(), "0E16", [adj = *a](RandomDay& t, std::string&) {
                        return CALL(t, TAVRO_NaoFiscal_Desconto_Acrescimo_Item)(
                            std::to_string(adj.value).c_str(), 2, adj.discount ? 1 : 0,
                            adj.percent ? 1 : 0);
                    });
            }
        }
        const int fate = static_cast<int>(d_.Between(1, 100));
        auto cancel = [&](const char* when) {
            Add(std::string("cancel the receipt ") + when, "0E18", [](RandomDay& t, std::string&) {
                return CALL(t, TAVRO_NaoFiscal_Cancelar_Comprovante)();
            });
        };
        if (fate > 70 && fate <= 85) return cancel("open");
        if (d_.Chance(35)) {
            const bool discount = d_.Chance(70), percent = d_.Chance(50);
            const int64_t value = percent ? d_.Between(100, 2000) : d_.Between(1, 100);
            Add(std::string("subtotal ") + (discount ? "discount " : "increase ") +
                    (percent ? Percent(value) : Money(value)),
                "0E16", [discount, percent, value](RandomDay& t, std::string&) {
                    return CALL(t, TAVRO_NaoFiscal_Desconto_Acrescimo_Subtotal)(
                        std::to_string(value).c_str(), 2, discount ? 1 : 0, percent ? 1 : 0);
                });
        }
        Payments(true, false);
        Add("close the receipt", "0E06", [](RandomDay& t, std::string&) {
            return CALL(t, TAVRO_NaoFiscal_Fechar_Comprovante)(0);
        });
        if (fate > 85) cancel("after its close");
    }

    Draw d_;
    DayPlan plan_;
    int documents_ = 0;
    std::vector<Product> catalogue_;
};

DayPlan DrawDay(uint64_t seed) { return DayDrawer(seed).Run(); }

// ---- The day ------------------------------------------------------------------------------

TEST_P(RandomDay, EndsWithFilesEqualToTheZOnBothPaths) {
    const DayCase& c = GetParam();
    const std::string date = "01032026";
    const bool faulted = c.fault != Fault::kNone;
    const size_t faultAt = faulted ? FaultedStep(plan_, c.seed, c.fault) : plan_.steps.size();
    if (faulted) ExpectRefusals();  // the steps after the fault, checked one by one below
    trace_ = std::string("  ISS discount ") + (plan_.issDiscount ? "on" : "off");
    for (const auto& [rate, service] : plan_.registeredRates)
        trace_ += std::string(", rate ") + (service ? "S" : "T") + rate + " registered";
    trace_ += "\n";
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Ajustar_Relogio)("010326", "090000", 0), 0);
    for (const auto& [rate, service] : plan_.registeredRates)
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Config_Aliquota)(rate.c_str(), service), 0) << rate;

    int64_t faultedCoo = 0;
    int64_t documentCoo = 0;
    for (size_t i = 0; i < plan_.steps.size(); ++i) {
        const Step& s = plan_.steps[i];
        if (i == 0 || plan_.steps[i - 1].document != s.document) documentCoo = Coo() + 1;
        emulator().ClearFrames();
        if (i == faultAt) {
            faultedCoo = documentCoo;
            emulator().SetControl(
                {{"match", s.command},
                 {c.fault == Fault::kSpoiled ? "bad_checksum" : "drop", "always"}});
        }
        std::string said;
        const int r = s.call(*this, said);
        if (i == faultAt) emulator().ClearControl();
        const auto refusals = emulator().Refusals();
        char line[64];
        std::snprintf(line, sizeof line, "  %3zu ", i);
        trace_ += line + s.text + (said.empty() ? "" : " (" + said + ")") + ": " +
                  std::to_string(r) + (i == faultAt ? "  <- its reply lost" : "") + "\n";
        for (const std::string& refused : refusals) trace_ += "        printer: " + refused + "\n";
        if (i == faultAt) {
            ASSERT_NE(r, 0) << "the fault on " << s.command << " did not reach " << s.text;
            continue;
        }
        const bool sameDocumentAfterTheFault =
            faultAt < i && plan_.steps[faultAt].document == s.document;
        if (!sameDocumentAfterTheFault) {
            ASSERT_EQ(r, 0) << s.text;
            ASSERT_TRUE(refusals.empty()) << s.text << ": the printer refused";
        }
        // The faulted document's steps are over: a document the printer still holds open is
        // cancelled, as a shop does with a sale it is no longer sure of.
        const bool lastOfItsDocument =
            i + 1 == plan_.steps.size() || plan_.steps[i + 1].document != s.document;
        if (faulted && lastOfItsDocument && s.document == plan_.steps[faultAt].document) {
            const int open = OpenDocument();
            int settled = 0;
            if (open == 1) settled = LOAD_EXPORT(TAVRO_Fiscal_Cancelar_Cupom)();
            if (open == 8) settled = LOAD_EXPORT(TAVRO_NaoFiscal_Cancelar_Comprovante)();
            trace_ += "        the printer holds " +
                      std::string(open == 1   ? "a coupon open: cancelled"
                                  : open == 8 ? "a receipt open: cancelled"
                                              : "no document open") +
                      (open == 1 || open == 8 ? ": " + std::to_string(settled) : "") + "\n";
            ASSERT_EQ(settled, 0) << "the shop's cancellation of the document in doubt";
        }
    }
    char crz[16] = {};
    trace_ += "  the reduction Z\n";
    ASSERT_EQ(LOAD_EXPORT(TAVRO_RelatorioFiscal_ReducaoZ)(date.c_str(), "180000", 's', crz), 0);
    const PrinterZ z = ZFromEmulatorState(emulator().ReadState());
    ASSERT_FALSE(z.totalisers.empty()) << "the emulator kept no totals of the day";

    // The same day from the printer's memories: COTEPE of both (3) with PAF-ECF (+8), SINTEGRA's
    // 60M, 60A, 60D and 60I, and SPED.
    const std::string base = tempDir() + "/memory-" + date;
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Obter_Dados_MF_MFD)(date.c_str(), date.c_str(), 0, 0, 11, 0x010F,
                                                    base.c_str()),
              0);
    const DayFiles files = ReadDayFiles(data_, Serial(), date, base);
    ExpectThePathGivesTheZ(files.memory, z);

    HeldLines held = WhatTheMemoryHolds(files);
    held.shrunkItems = ShrunkItems(files.journal.cotepe);
    char cooText[16];
    std::snprintf(cooText, sizeof cooText, "%06lld", static_cast<long long>(faultedCoo));
    const std::string incomplete = "DOCUMENTOS INCOMPLETOS NA JORNADA: COO ";
    const bool markedIncomplete = files.journalLog.find(incomplete) != std::string::npos;
    if (faulted && markedIncomplete) {
        // The one document the printer could no longer tell: the journal names it incomplete
        // rather than guess it, and the day is flagged; every other document stands as on a
        // clean day. Only a partial cancellation whose reply was lost is such a document: the
        // printer shows the item shrunk but not by how much of which cut.
        const Step& s = plan_.steps[faultAt];
        EXPECT_STREQ(s.command, "0A15")
            << "marked incomplete after a lost reply of " << s.text << "\n"
            << Printable(files.journalLog);
        EXPECT_NE(files.journalLog.find(incomplete + cooText + "\n"), std::string::npos)
            << "the document marked is not the faulted one (COO " << cooText << ")\n"
            << Printable(files.journalLog);
        held.leftOutCoo.insert(faultedCoo);
        held.leftOutTypes = {"60A", "60D"};
    } else {
        ExpectTheJournalLogSaysSuccess(files.journalLog, z);
        ExpectThePathGivesTheZ(files.journal, z);
    }
    ExpectThePathsWriteTheSameLines(files, held, c.profile.generation);
}

// ---- The tables ---------------------------------------------------------------------------

const Profile kGeneration2{"k21-lmii", "TV041500000000000201", 2};
const Profile kGeneration3{"k28-lmiii@310", "TV081500000000001234", 3};
const Profile kGeneration1{"k21-lm", "TV021500000000000102", 1};
const Profile kGeneration4{"k600g", "TV111500000000000401", 4};

// Seeds first..last on each of some profiles.
struct Seeds {
    std::vector<Profile> profiles;
    uint64_t first, last;
};

// The days of a table; a widened one goes up to the seed TAVRO_RANDOM_DAYS when that asks for
// more.
std::vector<DayCase> Days(Fault fault, bool widened, std::initializer_list<Seeds> ranges) {
    uint64_t wider = 0;
    if (const char* n = widened ? std::getenv("TAVRO_RANDOM_DAYS") : nullptr)
        wider = std::strtoull(n, nullptr, 10);
    std::vector<DayCase> out;
    for (const Seeds& r : ranges)
        for (const Profile& p : r.profiles)
            for (uint64_t seed = r.first; seed <= std::max(r.last, wider); ++seed)
                out.push_back({p, seed, fault});
    return out;
}

std::string CaseName(const ::testing::TestParamInfo<DayCase>& info) {
    return "Generation" + std::to_string(info.param.profile.generation) + "_Seed" +
           std::to_string(info.param.seed);
}

// The quick run: a handful of days on each generation, a few with a reply spoiled; the wide
// tables are on the slow list (a dropped reply costs the library's time-outs, 15 s). They stay
// small enough for the test run of every change; TAVRO_RANDOM_DAYS widens them for a review.
INSTANTIATE_TEST_SUITE_P(Quick, RandomDay,
                         ::testing::ValuesIn(Days(Fault::kNone, false,
                                                  {{{kGeneration2, kGeneration3}, 1, 4},
                                                   {{kGeneration1, kGeneration4}, 1, 2}})),
                         CaseName);
INSTANTIATE_TEST_SUITE_P(Wide, RandomDay,
                         ::testing::ValuesIn(Days(Fault::kNone, true,
                                                  {{{kGeneration2, kGeneration3}, 5, 20},
                                                   {{kGeneration1, kGeneration4}, 3, 8}})),
                         CaseName);
INSTANTIATE_TEST_SUITE_P(QuickSpoiled, RandomDay,
                         ::testing::ValuesIn(Days(Fault::kSpoiled, false,
                                                  {{{kGeneration2, kGeneration3}, 1, 3}})),
                         CaseName);
INSTANTIATE_TEST_SUITE_P(WideSpoiled, RandomDay,
                         ::testing::ValuesIn(Days(Fault::kSpoiled, true,
                                                  {{{kGeneration2, kGeneration3}, 4, 30},
                                                   {{kGeneration1, kGeneration4}, 1, 4}})),
                         CaseName);
// Days beyond the wide tables that once found a fault each (a lost reply of a reading X, of a
// receipt's item, change or payment, of the whole cancellation of an item cut before), kept so
// that their mixture of steps stays played.
INSTANTIATE_TEST_SUITE_P(FoundSpoiled, RandomDay,
                         ::testing::ValuesIn(Days(Fault::kSpoiled, false,
                                                  {{{kGeneration2, kGeneration3}, 59, 59},
                                                   {{kGeneration3}, 32, 32},
                                                   {{kGeneration3}, 42, 42},
                                                   {{kGeneration3}, 44, 45},
                                                   {{kGeneration3}, 62, 63},
                                                   {{kGeneration3}, 65, 65},
                                                   {{kGeneration3}, 69, 69},
                                                   {{kGeneration3}, 73, 74}})),
                         CaseName);
INSTANTIATE_TEST_SUITE_P(WideDropped, RandomDay,
                         ::testing::ValuesIn(Days(Fault::kDropped, false,
                                                  {{{kGeneration2, kGeneration3}, 2, 2},
                                                   {{kGeneration3}, 5, 5}})),
                         CaseName);

}  // namespace
}  // namespace e2e
