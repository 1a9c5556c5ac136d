/*
 * Names the calling thread through pthread, cutting the name first because the call refuses longer
 * ones.
 */
#include "platform/system/thread_name.h"

#include <pthread.h>

#include <cstring>

namespace jvt::platform {

void gf_nameThisThread(const char* name)
{
    char cut[16] = {};
    // strncpy adds no terminator when it cuts; the zeroed last byte serves as one.
    std::strncpy(cut, name, sizeof cut - 1);
    ::pthread_setname_np(::pthread_self(), cut);
}

} // namespace jvt::platform
