// Clocks and battery. The clocks are only recorded on the desktop (and traced for tests); the
// battery is the host's own where it has one.
#include <dirent.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

#include <atomic>
#include <mutex>

#include "hostinternal.h"
#include "pagrelhost.h"
#include "psppower.h"

namespace {

std::atomic<int> cpuClock{0};
std::atomic<int> busClock{0};

bool readLine(const char* path, char* out, int size) {
    FILE* f = fopen(path, "r");
    if (!f) return false;
    bool ok = fgets(out, size, f) != nullptr;
    fclose(f);
    if (ok) out[strcspn(out, "\n")] = 0;
    return ok;
}

// Charge in percent of the first battery the host reports, or -1 without one.
int readHostBattery() {
    const char* root = "/sys/class/power_supply";
    DIR* dir = opendir(root);
    if (!dir) return -1;
    int percent = -1;
    while (struct dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        char path[512], type[64], capacity[64];
        snprintf(path, sizeof(path), "%s/%s/type", root, e->d_name);
        if (!readLine(path, type, sizeof(type)) || strcmp(type, "Battery") != 0) continue;
        snprintf(path, sizeof(path), "%s/%s/capacity", root, e->d_name);
        if (!readLine(path, capacity, sizeof(capacity))) continue;
        int value = 0;
        if (sscanf(capacity, "%d", &value) == 1) {
            percent = value;
            break;
        }
    }
    closedir(dir);
    return percent;
}

// The status line asks every frame it draws; the host's figure is read again after a few
// seconds at most, and the presence test and the percentage agree with each other.
int hostBatteryPercent() {
    static std::mutex lock;
    static int percent = -1;
    static struct timespec readAt = {0, 0};
    std::lock_guard<std::mutex> guard(lock);
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (readAt.tv_sec == 0 || now.tv_sec - readAt.tv_sec >= 5) {
        percent = readHostBattery();
        readAt = now;
        if (readAt.tv_sec == 0) readAt.tv_sec = 1;
    }
    return percent;
}

}  // namespace

int scePowerSetCpuClockFrequency(int cpufreq) {
    cpuClock = cpufreq;
    host::trace("cpu %d", cpufreq);
    return 0;
}

int scePowerSetBusClockFrequency(int busfreq) {
    busClock = busfreq;
    host::trace("bus %d", busfreq);
    return 0;
}

int scePowerIsBatteryExist(void) {
    return hostBatteryPercent() >= 0 ? 1 : 0;
}

int scePowerGetBatteryLifePercent(void) {
    int percent = hostBatteryPercent();
    return percent >= 0 ? percent : -1;
}

int pagrelHostCpuClock() {
    return cpuClock;
}

int pagrelHostBusClock() {
    return busClock;
}
