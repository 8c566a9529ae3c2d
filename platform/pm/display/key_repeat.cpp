/*
 * Times one held key: Press sets when its first repeat is due, Timeout tells how long to sleep,
 * Due reports it and sets the next.
 */
#include "platform/pm/display/key_repeat.h"

#include <algorithm>

namespace pm {

void KeyRepeat::SetInfo(int32_t rate, int32_t delay) {
    rate_ = std::max(rate, 0);
    delay_ = std::max(delay, 0);
    if (rate_ == 0) key_ = 0;
}

void KeyRepeat::Press(uint32_t key, bool repeats, long long now) {
    key_ = repeats && rate_ > 0 ? key : 0;
    next_ = now + delay_;
}

void KeyRepeat::Release(uint32_t key) {
    if (key == key_) key_ = 0;
}

uint32_t KeyRepeat::Due(long long now) {
    if (!key_ || now < next_) return 0;
    next_ += Interval();
    // At 25 per second, due 600, asked at 700: 640 has passed, so 740.
    if (next_ <= now) next_ = now + Interval();
    return key_;
}

long long KeyRepeat::Timeout(long long now) const {
    if (!key_) return -1;
    return std::max(0LL, next_ - now);
}

}  // namespace pm
