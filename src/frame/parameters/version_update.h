#pragma once
// Start-up of the options: the lists are loaded from parameters.xml, then the
// recorded program version is compared with the running one (first run,
// update, downgrade).
namespace jvt {

// Loads parameters.xml into the catalogue's lists, runs the version step and
// sets the range copies from LATERAL_RANGE. Start-up thread, every start and
// restart, after the main window exists.
void gf_registerParametersAndLoad();

// The version step against g_programVersion (called by
// gf_registerParametersAndLoad):
// - no PROGRAM_VERSION (first run): record the running version; the service
//   application's credential file is read where it is (no copy is made);
//   only when there is none at all, a template "RealTraffic.lic" is written;
// - an older one: record it; "This is a version update from {} -> {}"; delete
//   install_new_version.exe; before 10.0.0 force both scans; remove the
//   obsolete keys; MAX_LIVE 300 (the old default) becomes -1;
// - the same or a newer one (a newer one is recorded as the running one):
//   the template only when no credential file exists in either place.
// File-system errors (other than absence) pass on as filesystem_error.
void gf_versionUpdate();

} // namespace jvt
