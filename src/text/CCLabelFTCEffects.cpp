// The label's shadow and outline run as actions under their tags.
#include "anim/LabelEffects.h"
#include "text/CCLabelFTC.h"

void CCLabelFTC::restartEffect(int tag, bool shadow) {}

void CCLabelFTC::stopEffect(int tag) {}
