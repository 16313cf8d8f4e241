#include "web/networkfilter.h"

#include <QtGlobal>

// Without the filter a page would reach the network: no build for a system that lacks it.
#ifndef Q_OS_LINUX
#error "the network filter needs Linux's seccomp"
#endif

#include <cerrno>
#include <seccomp.h>
#include <sys/socket.h>

namespace NetworkFilter {

namespace {

// Refuses socket() and socketpair() for every address family but AF_UNIX (1) and AF_NETLINK
// (16). One rule cannot hold two tests of the same argument, so the refused values are covered
// by ranges: 0, 2-3, 4-7, 8-15 and above 16 (all 64 bits compared, so no high bits slip past).
bool RefuseOtherFamilies(scmp_filter_ctx filter, int call)
{
    static_assert(AF_UNIX == 1 && AF_NETLINK == 16, "the ranges below assume these values");
    const scmp_arg_cmp ranges[] = {
        SCMP_A0(SCMP_CMP_LT, AF_UNIX),
        SCMP_A0(SCMP_CMP_MASKED_EQ, ~scmp_datum_t(1), 2),
        SCMP_A0(SCMP_CMP_MASKED_EQ, ~scmp_datum_t(3), 4),
        SCMP_A0(SCMP_CMP_MASKED_EQ, ~scmp_datum_t(7), 8),
        SCMP_A0(SCMP_CMP_GT, AF_NETLINK),
    };
    for (const scmp_arg_cmp &range : ranges) {
        if (seccomp_rule_add(filter, SCMP_ACT_ERRNO(EACCES), call, 1, range) != 0)
            return false;
    }
    return true;
}

bool Build(scmp_filter_ctx filter)
{
    if (!RefuseOtherFamilies(filter, SCMP_SYS(socket)) ||
        !RefuseOtherFamilies(filter, SCMP_SYS(socketpair)))
        return false;
    for (int call :
         {SCMP_SYS(io_uring_setup), SCMP_SYS(io_uring_enter), SCMP_SYS(io_uring_register)}) {
        if (seccomp_rule_add(filter, SCMP_ACT_ERRNO(ENOSYS), call, 0) != 0)
            return false;
    }
    return true;
}

} // namespace

bool Install()
{
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
    if (!filter)
        return false;
    // Every thread already running gets the filter too, not only the calling one.
    const bool installed =
        seccomp_attr_set(filter, SCMP_FLTATR_CTL_TSYNC, 1) == 0 &&
        seccomp_attr_set(filter, SCMP_FLTATR_ACT_BADARCH, SCMP_ACT_KILL_PROCESS) == 0 &&
        Build(filter) && seccomp_load(filter) == 0;
    seccomp_release(filter);
    return installed;
}

} // namespace NetworkFilter
