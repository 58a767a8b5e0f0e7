/*
 * Holds two sound effects, loaded from the program's resources, and passes each play or stop to
 * the one that `effect` picks; the busy one repeats until stopped.
 */
#include "EffectsPlayer.h"

#include <QApplication>
#include <QSoundEffect>
#include <QUrl>

namespace tv::client
{

EffectsPlayer::EffectsPlayer(QObject* parent)
    : QObject(parent), hover_(new QSoundEffect(this)), busy_(new QSoundEffect(this))
{
    hover_->setSource(QUrl(QStringLiteral("qrc:/sounds/Wave_1.wav")));
    busy_->setSource(QUrl(QStringLiteral("qrc:/sounds/Wave_2.wav")));
    busy_->setLoopCount(QSoundEffect::Infinite);
}

QSoundEffect* EffectsPlayer::effect(Sound sound) const
{
    // Any value but Hover gets the looping effect, so a sound added to the enum needs its own
    // branch here.
    return sound == Sound::Hover ? hover_ : busy_;
}

void EffectsPlayer::play(Sound sound)
{
    effect(sound)->play();
}

void EffectsPlayer::stop(Sound sound)
{
    effect(sound)->stop();
}

void EffectsPlayer::beep()
{
    QApplication::beep();
}

} // namespace tv::client
