#pragma once
// What reading an image's header reaches beyond the file: a sales-journal file is handed to the
// sales journal, which then reads from it until the next call re-points it at the connected
// printer's journal. The sales journal fills this in; while it is empty such a file is refused.

#include <functional>
#include <string>

namespace session {

struct ImageFileHooks {
    // Points the sales journal at the file and gives its serial number; 0 on success.
    std::function<int(const std::string& path, std::string& serial)> pointSalesJournalAt;
};

}  // namespace session
