// SPDX-License-Identifier: GPL-3.0-or-later
// A full disk that needs no privileges: while a FileSizeLimit lives, no file this
// process writes may grow past the given size. A write past it fails with EFBIG, as
// one on a full disk fails with ENOSPC, and a write that crosses it is cut there.
#pragma once

#include <csignal>
#include <sys/resource.h>

struct FileSizeLimit
{
    rlimit saved{};
    void (*savedHandler)(int) = nullptr;
    bool lifted = false;

    explicit FileSizeLimit(rlim_t bytes)
    {
        // The signal would end the process; the failing write is what is tested.
        savedHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit limited = saved;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;
    ~FileSizeLimit() { lift(); }

    void lift()
    {
        if (!lifted) {
            setrlimit(RLIMIT_FSIZE, &saved);
            std::signal(SIGXFSZ, savedHandler);
            lifted = true;
        }
    }
};
