/*
 * Holds an attached tone and signals only on a real change.
 */
#include "app/ControlTone.h"

namespace quilm {

void ControlTone::setTone(Tone tone) {
    if (tone == tone_)
        return;
    tone_ = tone;
    emit toneChanged();
}

} // namespace quilm
