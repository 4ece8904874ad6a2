#pragma once
// Test helper: file permissions bind this thread as they bind a player's account, even when the
// tests run as root (which would otherwise write into read-only files and folders).

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace furrow::test {

// While it lives, this thread runs without the capabilities that let root ignore file modes and
// ownership (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER, CAP_CHOWN: SQLite running as root
// hands the files it opens to the database's owner); they are put back at the end.
// Threads started meanwhile inherit the same limits. A no-op for an ordinary user.
class AsPlainUser {
public:
    AsPlainUser() {
        header_.version = _LINUX_CAPABILITY_VERSION_3;
        header_.pid = 0;
        ok_ = syscall(SYS_capget, &header_, saved_) == 0;
        if (!ok_) return;
        __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
        constexpr unsigned kOverrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) |
                                        (1u << CAP_FOWNER) | (1u << CAP_CHOWN);
        reduced[0].effective &= ~kOverrides;
        ok_ = syscall(SYS_capset, &header_, reduced) == 0;
    }
    ~AsPlainUser() {
        if (ok_) syscall(SYS_capset, &header_, saved_);
    }
    AsPlainUser(const AsPlainUser&) = delete;
    AsPlainUser& operator=(const AsPlainUser&) = delete;

    // Whether the file modes now bind (false only when the capabilities could not be changed).
    bool binds() const { return ok_ || geteuid() != 0; }

private:
    __user_cap_header_struct header_{};
    __user_cap_data_struct saved_[2]{};
    bool ok_ = false;
};

}  // namespace furrow::test
