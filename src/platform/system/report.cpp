#include "platform/system/report.h"

#include <memory>
#include <mutex>

namespace jvt::platform {

namespace {

std::mutex& lf_mutex()
{
    static auto* mutex = new std::mutex();
    return *mutex;
}

// Never destroyed: a report from a thread that outlives the statics still
// finds its sink slot.
ReportSink& lf_sink()
{
    static auto* sink = new ReportSink();
    return *sink;
}

void lf_report(ReportKind kind, std::string_view text)
{
    ReportSink sink;
    {
        std::lock_guard lock(lf_mutex());
        sink = lf_sink();
    }
    if (sink)
        sink(kind, text);
}

} // namespace

void gf_setReportSink(ReportSink sink)
{
    std::lock_guard lock(lf_mutex());
    lf_sink() = std::move(sink);
}

void gf_reportWarning(std::string_view text)
{
    lf_report(ReportKind::warning, text);
}

void gf_reportNote(std::string_view text)
{
    lf_report(ReportKind::note, text);
}

} // namespace jvt::platform
