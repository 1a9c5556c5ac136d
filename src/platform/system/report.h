#pragma once
// How the platform layer tells of its problems without knowing who listens:
// the program installs a sink (its log); without one, reports go nowhere.
#include <functional>
#include <string_view>

namespace jvt::platform {

enum class ReportKind { note, warning };
using ReportSink = std::function<void(ReportKind kind, std::string_view text)>;

// Installs the sink (an empty one removes it). Any thread.
void gf_setReportSink(ReportSink sink);
// A problem worth a warning, and a plain note.
void gf_reportWarning(std::string_view text);
void gf_reportNote(std::string_view text);

} // namespace jvt::platform
