// lay-out-ai-install MANIFEST SOURCE_ROOT TREE_ROOT: lays out the AI aircraft
// installation of the manifest (see ai_install.h) under TREE_ROOT.
#include "ai_install.h"

#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::cerr << "usage: lay-out-ai-install MANIFEST SOURCE_ROOT TREE_ROOT\n";
        return 2;
    }
    try {
        jvt::tools::gf_layOutAiInstall(argv[1], argv[2], argv[3]);
    } catch (const std::exception& e) {
        std::cerr << "lay-out-ai-install: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
