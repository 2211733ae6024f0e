// The process-wide objects, all in this one translation unit so that they are built in the order
// the library needs at load and torn down in reverse at unload.

#include "DUMP_III/source/ej_document_dumper_iii.h"
#include "DUMP_III/source/tavro_ej_interface_iii.h"
#include "DUMP_IV/source/ej_document_dumper_iv.h"
#include "DUMP_IV/source/tavro_ej_interface_iv.h"
#include "api/auto_file_job_object.h"
#include "api/cotepe_breaker_object.h"
#include "api/ead_signing.h"
#include "api/frame.h"
#include "api/sales_journal_object.h"
#include "api/segmented_keeper.h"
#include "downloads/journal_dump_reader.h"
#include "filejobs/reduction_mirror.h"
#include "journal/ej_interface_12.h"
#include "operations/wiring.h"
#include "platform/clock.h"
#include "queries/wiring.h"

namespace {

// The system clock comes first, so that it outlives InterfaceCore: the unload line is stamped
// with it, and a clock first built after load would already be destroyed by then. The printer's
// transports belong to InterfaceCore's link, built before and destroyed after everything of
// InterfaceCore that uses them.
struct ClockFirst {
    ClockFirst() { platform::SystemClock(); }
} g_clockFirst;

session::InterfaceCore g_core;

// Built after the session and torn down before it: its operations log through the session.
jobs::SalesJournal g_salesJournal;
jobs::SalesJournalWiring g_salesJournalWiring(g_core, g_salesJournal);

// The post-reduction file job, on the process's journal; its lines go to the day log.
jobs::SessionAutoFileJobPrinter g_autoFilePrinter(g_core);
jobs::AutoFileJob g_autoFileJob(g_salesJournal, g_autoFilePrinter, g_core.config,
                                [](const std::string& line) { g_core.Log(line); });

// The operations that the session's own steps run are put in once the session exists.
struct SessionWiring {
    SessionWiring() {
        queries::WireQueries(g_core);
        operations::WireOperations(g_core);
        api::WireSegmentedKeeper();
        g_salesJournalWiring.Wire();
        jobs::WireReductionMirror(g_core);
        g_core.hooks.signPrinterBlock = [](const std::string& keyBlock, std::string& out) {
            return api::EadSignerFor(g_core).SignPrinterBlock(keyBlock, out);
        };
        g_core.fileSigning.signFile = [](int enable, const std::string& path) {
            return api::EadSignerFor(g_core).SignFile(enable, path);
        };
        // After a reduction whose record was written: the day's files from the journal.
        g_core.reports.runAutoFileJob = [](const session::LastReductionRecord& record) {
            g_autoFileJob.RunAutoFileJob(jobs::ReductionRecordTexts{
                record.date, record.time, record.coo, record.crz, record.cro, record.gnf,
                record.grg, record.ccf, record.cfd, record.grandTotal});
        };
        // A day opening that finds an earlier day in the journal makes its files first.
        g_salesJournalWiring.generatePendingDay = [] { return api::GeneratePendingJournalDay(); };
    }
} g_wiring;

// The COTEPE file breaker: no printer, its refusals go to the day log.
struct CotepeBreakerAtLoad {
    taxfiles::CotepeBreaker breaker;
    CotepeBreakerAtLoad() {
        breaker.SetLog([](const std::string& line) { g_core.Log(line); });
    }
} g_cotepeBreaker;

// The journal-dump interfaces of the three generations: the conversion of a saved dump (the
// range download's letter T) asks them for the dump's documents.
journal::EJInterface_12 g_journal12;
journal::EJInterface_III g_journalIII;
journal::EJInterface_IV g_journalIV;
// The document dumpers of generations III and IV, which rebuild their journals' documents.
journal::EJDocumentDumper_III g_dumperIII(g_journalIII);
journal::EJDocumentDumper_IV g_dumperIV(g_journalIV);

struct JournalInterfacesWiring {
    JournalInterfacesWiring() {
        g_journalIII.AttachDumper(&g_dumperIII);
        g_journalIV.AttachDumper(&g_dumperIV);
        jobs::SetProcessJournalInterfaces({&g_journal12, &g_journalIII, &g_journalIV});
    }
    ~JournalInterfacesWiring() { jobs::SetProcessJournalInterfaces({}); }
} g_journalWiring;

}  // namespace

namespace api {
session::InterfaceCore& Core() { return g_core; }
taxfiles::CotepeBreaker& CotepeBreakerObject() { return g_cotepeBreaker.breaker; }
jobs::SalesJournal& SalesJournalObject() { return g_salesJournal; }
jobs::SalesJournalWiring& SalesJournalWiringObject() { return g_salesJournalWiring; }
jobs::AutoFileJob& AutoFileJobObject() { return g_autoFileJob; }
int GeneratePendingJournalDay() {
    const int result = g_autoFileJob.GeneratePendingDay();
    // The next call points the journal at the connected printer's folders again.
    g_core.connection.state.connectionChanged = 1;
    return result;
}
}  // namespace api
