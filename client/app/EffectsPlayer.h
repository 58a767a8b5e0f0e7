#pragma once
// The program's sound player: the suite's sound files (Wave_1 for the hover click, Wave_2 for
// the busy loop) on the default output device, and the system beep.

#include "SoundPlayer.h"

#include <QObject>

class QSoundEffect;

namespace tv::client
{

class EffectsPlayer : public QObject, public SoundPlayer
{
    Q_OBJECT
public:
    explicit EffectsPlayer(QObject* parent = nullptr);
    void play(Sound sound) override;
    void stop(Sound sound) override;
    void beep() override;

private:
    QSoundEffect* effect(Sound sound) const;
    QSoundEffect* hover_;
    QSoundEffect* busy_;
};

} // namespace tv::client
