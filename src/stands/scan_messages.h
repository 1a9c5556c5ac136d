#pragma once
// The messages of the add-on airport scan, written to its report
// (output/info/AirportsScanLog.txt) when the scan ends. The scan's worker
// threads add to them; the scan reads and empties them once every worker has
// ended.
//
// A worker keeps the messages of its scenery file apart (ScanMessageSink)
// and the scan adds them to the list in the order of its walk, so the report
// is the same however many workers ran at once.
#include <string>
#include <vector>

namespace jvt {

// Appends a copy of the text: to the calling thread's sink when it has one,
// else to the list. Safe from any thread.
void gf_addScanMessage(const std::string& text);
// Appends copies of the texts to the list, together.
void gf_addScanMessages(const std::vector<std::string>& texts);
// Empties the list and reserves room for the coming scan.
void gf_resetScanMessages(std::size_t room);
// The messages so far, in the order they were added; the list is emptied.
std::vector<std::string> gf_takeScanMessages();

// While it lives, the scan messages of the thread that made it go to `sink`.
class ScanMessageSink {
public:
    explicit ScanMessageSink(std::vector<std::string>& sink);
    ~ScanMessageSink();
    ScanMessageSink(const ScanMessageSink&) = delete;
    ScanMessageSink& operator=(const ScanMessageSink&) = delete;

private:
    std::vector<std::string>* m_previous;
};

} // namespace jvt
