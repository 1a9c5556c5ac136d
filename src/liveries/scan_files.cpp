/*
 * Pairs each output path with its display text; gf_programFile turns '/' into '\' in the folder
 * part of the text only and leaves the path as given.
 */
#include "liveries/scan_files.h"

namespace jvt {

ProgramFile gf_programFile(const std::string& folder, const std::string& name)
{
    std::string text = folder;
    for (char& c : text)
        if (c == '/')
            c = '\\';
    return {std::filesystem::path(folder) / name, text + "\\" + name};
}

const ProgramFile g_liveriesScannedFile = gf_programFile("output", "LiveriesScanned.xml");
const ProgramFile g_outputErrorsFolder = {"output/errors", "output\\errors"};
const ProgramFile g_outputInfoFolder = {"output/info", "output\\info"};

} // namespace jvt
