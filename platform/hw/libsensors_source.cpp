#include "platform/hw/libsensors_source.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include <sensors/error.h>
#include <sensors/sensors.h>

#include "platform/hw/hwmon_name.h"
#include "platform/hw/regular_file.h"

namespace {

// libsensors' state is process-wide: one lock over it, and the number of the
// source that owns it (0: none), so that a source replaced by a newer one
// stops reading instead of touching the newer one's state.
std::mutex libraryMutex;
unsigned openGeneration = 0;
unsigned lastGeneration = 0;

// The first parse error of the current sensors_init, as "FILE:LINE: what".
std::string* parseError = nullptr;
const char* parseFile = nullptr;

void RecordParseError(const char* what, const char* file, int line) {
    if (!parseError || !parseError->empty()) return;
    // libsensors names no file when it parses a stream it was handed.
    *parseError = std::string(file        ? file
                              : parseFile ? parseFile
                                          : "sensors.conf") +
                  ":" + std::to_string(line) + ": " + what;
}

struct Input {
    const sensors_chip_name* chip;
    int subfeature;
};

bool ReadSubfeature(const sensors_chip_name* chip, const sensors_feature* feature, sensors_subfeature_type type,
                    double& value) {
    const sensors_subfeature* sub = sensors_get_subfeature(chip, feature, type);
    return sub && (sub->flags & SENSORS_MODE_R) && sensors_get_value(chip, sub->number, &value) == 0;
}

int NumberFromName(const char* name) {
    const char* digits = name;
    while (*digits && (*digits < '0' || *digits > '9')) ++digits;
    return std::atoi(digits);
}

// Parse errors of a configuration read again after a change of devices: it
// was read without error at start.
void IgnoreParseError(const char*, const char*, int) {}

// The hwmon devices as the kernel has them now: each entry of
// /sys/class/hwmon with the device it links to, sorted. Another number,
// another device or one more or fewer changes the text.
std::string HwmonIdentity() {
    std::vector<std::string> entries;
    DIR* dir = opendir("/sys/class/hwmon");
    if (!dir) return "";
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        char target[PATH_MAX];
        const std::string link = std::string("/sys/class/hwmon/") + entry->d_name;
        const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
        entries.push_back(std::string(entry->d_name) + ">" + (n > 0 ? std::string(target, size_t(n)) : ""));
    }
    closedir(dir);
    std::sort(entries.begin(), entries.end());
    std::string identity;
    for (const std::string& e : entries) identity += e + "\n";
    return identity;
}

// The label the driver itself gives the feature (its _label attribute), or
// an empty text.
std::string DriverLabel(const sensors_chip_name* chip, const char* feature) {
    if (!chip->path) return "";
    const std::string path = std::string(chip->path) + "/" + feature + "_label";
    FILE* file = std::fopen(path.c_str(), "re");
    if (!file) return "";
    char text[256] = {};
    const bool got = std::fgets(text, sizeof text, file) != nullptr;
    std::fclose(file);
    if (!got) return "";
    std::string label(text);
    // libsensors drops the line's end, nothing else.
    if (!label.empty() && label.back() == '\n') label.pop_back();
    return label;
}

class LibsensorsSource : public KernelSensors {
public:
    // Generation 0 is a source without features that never touches libsensors.
    explicit LibsensorsSource(unsigned generation) : generation_(generation) {
        if (generation_ != 0) {
            identity_ = HwmonIdentity();
            List();
        }
    }

    ~LibsensorsSource() override {
        std::lock_guard lock(libraryMutex);
        if (generation_ != 0 && openGeneration == generation_) {
            sensors_cleanup();
            openGeneration = 0;
        }
    }

    const std::vector<KernelFeature>& Features() const override { return features_; }

    bool Read(int handle, double& value) override {
        const int index = handle - handleBase_;
        if (index < 0 || size_t(index) >= inputs_.size()) return false;
        std::lock_guard lock(libraryMutex);
        if (generation_ == 0 || openGeneration != generation_) return false;
        double v;
        if (sensors_get_value(inputs_[index].chip, inputs_[index].subfeature, &v) != 0) return false;
        value = v;
        return true;
    }

    bool DevicesChanged() override { return generation_ != 0 && HwmonIdentity() != identity_; }

    bool Relist() override {
        std::lock_guard lock(libraryMutex);
        // A newer source owns libsensors: this one stays as it is.
        if (generation_ == 0 || (openGeneration != generation_ && openGeneration != 0)) return false;
        // The next list's handles follow the old ones, so that none of the old
        // reads a feature of the new list.
        handleBase_ += int(inputs_.size()) + 1;
        features_.clear();
        inputs_.clear();
        // Taken first: a change while libsensors lists is seen next time.
        identity_ = HwmonIdentity();
        // libsensors lists the devices once, in sensors_init.
        if (openGeneration == generation_) sensors_cleanup();
        openGeneration = 0;
        FILE* config = configPath_.empty() ? nullptr : std::fopen(configPath_.c_str(), "re");
        if (!configPath_.empty() && !config) return false;
        sensors_parse_error_wfn = IgnoreParseError;
        const int status = sensors_init(config);
        if (config) std::fclose(config);
        if (status != 0) {
            sensors_cleanup();
            return false;
        }
        openGeneration = generation_;
        List();
        return true;
    }

    void SetConfigPath(const char* configPath) { configPath_ = configPath ? configPath : ""; }

private:
    // Runs under libraryMutex, from OpenLibsensors and Relist.
    void List() {
        static const struct {
            sensors_feature_type feature;
            KernelFeatureType type;
            sensors_subfeature_type input;
            int fault;  // the fault flag's subfeature, or -1 where the type has none
        } TYPES[] = {
            {SENSORS_FEATURE_IN, KernelFeatureType::VOLTAGE, SENSORS_SUBFEATURE_IN_INPUT, -1},
            {SENSORS_FEATURE_FAN, KernelFeatureType::FAN, SENSORS_SUBFEATURE_FAN_INPUT, SENSORS_SUBFEATURE_FAN_FAULT},
            {SENSORS_FEATURE_TEMP, KernelFeatureType::TEMPERATURE, SENSORS_SUBFEATURE_TEMP_INPUT,
             SENSORS_SUBFEATURE_TEMP_FAULT},
        };
        int chipIndex = 0;
        while (const sensors_chip_name* chip = sensors_get_detected_chips(nullptr, &chipIndex)) {
            char chipName[256];
            if (sensors_snprintf_chip_name(chipName, sizeof chipName, chip) < 0) continue;
            const std::string hwmonChip = chip->path ? HwmonCollectorChipName(HwmonClassDir(chip->path)) : "";
            int featureIndex = 0;
            while (const sensors_feature* feature = sensors_get_features(chip, &featureIndex)) {
                for (const auto& t : TYPES) {
                    if (feature->type != t.feature) continue;
                    const sensors_subfeature* input = sensors_get_subfeature(chip, feature, t.input);
                    if (!input || !(input->flags & SENSORS_MODE_R)) break;
                    KernelFeature f;
                    f.chip = chipName;
                    f.name = feature->name;
                    char* label = sensors_get_label(chip, feature);
                    f.label = label ? label : feature->name;
                    std::free(label);
                    f.configLabel = f.label != feature->name && f.label != DriverLabel(chip, feature->name);
                    f.type = t.type;
                    f.number = NumberFromName(feature->name);
                    double fault = 0;
                    f.faulted = t.fault >= 0 &&
                                ReadSubfeature(chip, feature, sensors_subfeature_type(t.fault), fault) && fault != 0;
                    double value = 0;
                    f.readable = sensors_get_value(chip, input->number, &value) == 0;
                    f.value = f.readable ? value : 0;
                    f.handle = handleBase_ + int(inputs_.size());
                    f.hwmonChip = hwmonChip;
                    inputs_.push_back({chip, input->number});
                    features_.push_back(std::move(f));
                    break;
                }
            }
        }
    }

    unsigned generation_;
    std::string configPath_;
    std::string identity_;  // of the devices the list was made from
    int handleBase_ = 0;
    std::vector<KernelFeature> features_;
    std::vector<Input> inputs_;
};

}  // namespace

std::shared_ptr<KernelSensors> OpenLibsensors(const char* configPath, std::string* error) {
    FILE* config = nullptr;
    if (configPath && *configPath) {
        // Only a regular file, opened without blocking, so that a FIFO or a
        // device named here cannot hang the start.
        FileOpenStatus opened = FileOpenStatus::FAILED;
        std::string why;
        const int fd = OpenRegularFile(configPath, &opened, &why);
        if (fd >= 0 && !(config = ::fdopen(fd, "r"))) {
            why = std::strerror(errno);
            ::close(fd);
        }
        if (!config) {
            *error = std::string(configPath) +
                     ":0: " + (opened == FileOpenStatus::NOT_REGULAR ? "cannot read" : "cannot open") +
                     " the sensors configuration (" + why + ")";
            return nullptr;
        }
    }

    std::lock_guard lock(libraryMutex);
    if (openGeneration != 0) sensors_cleanup();
    openGeneration = 0;

    std::string firstError;
    parseError = &firstError;
    parseFile = configPath;
    sensors_parse_error_wfn = RecordParseError;
    int status = sensors_init(config);
    parseError = nullptr;
    parseFile = nullptr;
    if (config) std::fclose(config);

    if (!firstError.empty() || status == -SENSORS_ERR_PARSE) {
        sensors_cleanup();
        *error = !firstError.empty()
                     ? firstError
                     : std::string(configPath ? configPath : "sensors.conf") + ":0: " + sensors_strerror(status);
        return nullptr;
    }
    if (status != 0) {
        // No configuration problem, but no sensors either (no sysfs, say).
        sensors_cleanup();
        return std::make_shared<LibsensorsSource>(0);
    }
    openGeneration = ++lastGeneration;
    auto source = std::make_shared<LibsensorsSource>(openGeneration);
    source->SetConfigPath(configPath);
    return source;
}
