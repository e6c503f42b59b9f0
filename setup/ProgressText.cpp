#include "setup/ProgressText.h"

#include <windows.h>

#include <cstdint>
#include <cstring>

int ClampProgress(long long progress)
{
    if (progress < kProgressMin)
        return kProgressMin;
    if (progress > kProgressMax)
        return kProgressMax;
    return static_cast<int>(progress);
}

std::string MakeProgressText(long long progress)
{
    return "pos:" + std::to_string(ClampProgress(progress));
}

void StoreProgressText(void* view, const std::string& text)
{
    auto* bytes = static_cast<unsigned char*>(view);
    const size_t size = text.size() + 1; // with its NUL
    if (size > 9) {
        std::memcpy(bytes, text.c_str(), size);
        return;
    }
    // Every text of the install ("pos:0" to "pos:1000") fits in 9 bytes.  The
    // old text ends within the first 8 bytes, so a NUL in byte 8 changes
    // nothing a reader sees; the first 8 bytes then change in one aligned
    // store (the view starts on a page boundary).
    if (size == 9)
        bytes[8] = 0;
    auto* word = reinterpret_cast<volatile LONG64*>(bytes);
    LONG64 current = *word;
    for (;;) {
        LONG64 replacement = current;
        std::memcpy(&replacement, text.c_str(), size < 8 ? size : 8);
        const LONG64 seen = InterlockedCompareExchange64(word, replacement, current);
        if (seen == current)
            break;
        current = seen;
    }
}
