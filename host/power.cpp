// Clocks and battery. The clocks are only recorded on the desktop (and traced for tests); the
// battery is the host's own where it has one.
#include <dirent.h>
#include <stdio.h>
#include <string.h>

#include <atomic>
#include <string>

#include "hostinternal.h"
#include "pagrelhost.h"
#include "psppower.h"

namespace {

std::atomic<int> cpuClock{0};
std::atomic<int> busClock{0};

bool readLine(const std::string& path, char* out, int size) {
    FILE* f = fopen(path.c_str(), "r");
    if (!f) return false;
    bool ok = fgets(out, size, f) != nullptr;
    fclose(f);
    if (ok) out[strcspn(out, "\n")] = 0;
    return ok;
}

// Charge in percent of the first battery the host reports, or -1 without one.
int hostBatteryPercent() {
    const char* root = "/sys/class/power_supply";
    DIR* dir = opendir(root);
    if (!dir) return -1;
    int percent = -1;
    while (struct dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        std::string base = std::string(root) + "/" + e->d_name;
        char type[64], capacity[64];
        if (!readLine(base + "/type", type, sizeof(type)) || strcmp(type, "Battery") != 0) continue;
        if (!readLine(base + "/capacity", capacity, sizeof(capacity))) continue;
        int value = 0;
        if (sscanf(capacity, "%d", &value) == 1) {
            percent = value;
            break;
        }
    }
    closedir(dir);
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
