#pragma once

#include "platform/ui/Label.h"
#include "ui/controls/SpinnerView.h"

#include <memory>

namespace orvane
{

/** A small titled box with a spinner in the middle of the screen, over a clear full-screen overlay that
    keeps touches from what lies beneath. Whoever makes it keeps it and adds it to a view. Message thread
    only. */
class SmallSpinnerView : public SpinnerView
{
public:
    static constexpr float boxWidth = 220.0f;
    static constexpr float boxHeight = 120.0f;
    static constexpr double fadeDuration = 0.1;

    static std::unique_ptr<SmallSpinnerView> create();

    SmallSpinnerView();
    ~SmallSpinnerView() override;

    platform::ui::View& contentView() { return *mContentView; }
    platform::ui::Label& titleLabel() { return *mTitleLabel; }

    /** Fades out over fadeDuration, then leaves its superview. */
    void dismissAndCleanUp();

    void layoutSubviews() override;

private:
    std::unique_ptr<platform::ui::View> mContentView;
    std::unique_ptr<platform::ui::Label> mTitleLabel;
};

} // namespace orvane
