#pragma once
// Lays out an AI aircraft installation (a C: drive tree) from a manifest and
// the real configuration files it names: the tests' fixture tree and the
// demo's C: drive are the same layout.
//
// Manifest lines (blank lines and lines starting with '#' skipped; fields
// separated by " | "):
//   copy | SOURCE | DEST       byte copy of a real file
//   utf16 | SOURCE | DEST      the real file re-encoded as UTF-16 LE with a byte-order mark
//   write | DEST | TEXT        a file with TEXT ("\n" stands for a line end, "\r" for CR)
//   parts | DEST               the model and texture folders and flight-model
//                              files that the [fltsim.N] sections of the
//                              configuration file DEST name (values that no
//                              Windows name can hold are left out)
//   mkdir | DEST    rename | FROM | TO    remove | DEST    link | DEST | TARGET
// SOURCE is "real:PATH" (in the real-file folder) or "fixture:PATH" (beside
// the manifest); DEST is relative to the tree's root; both use '/'.
#include <filesystem>
#include <string>

namespace jvt::tools {

// Throws std::runtime_error naming the manifest line that failed.
void gf_layOutAiInstall(const std::filesystem::path& manifest, const std::filesystem::path& sourceRoot,
                        const std::filesystem::path& treeRoot);

} // namespace jvt::tools
