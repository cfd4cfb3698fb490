// The floor of an idle window: a loop that only wakes at the 60 Hz of the handheld's vertical
// blank, as the program's main loop does, for the seconds given (14 by default).
#include <stdlib.h>
#include <time.h>

int main(int argc, char** argv) {
    const long kFrameNanos = 1000000000L / 60;
    int seconds = argc > 1 ? atoi(argv[1]) : 14;
    struct timespec next;
    clock_gettime(CLOCK_MONOTONIC, &next);
    for (long frame = 0; frame < 60L * seconds; frame++) {
        next.tv_nsec += kFrameNanos;
        if (next.tv_nsec >= 1000000000L) {
            next.tv_nsec -= 1000000000L;
            next.tv_sec++;
        }
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr) != 0) {
        }
    }
    return 0;
}
