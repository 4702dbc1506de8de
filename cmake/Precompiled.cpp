// The source of the precompiled-header target: empty, the headers come from the target's settings.
