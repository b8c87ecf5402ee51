// The director's statistics labels: character-map labels over the embedded digits image,
// made for the director through its label hook.
#ifndef FENNEC_LABEL_NODES_CCSTATSLABELS_H
#define FENNEC_LABEL_NODES_CCSTATSLABELS_H

#include "CCDirector.h"

NS_FN_BEGIN

class CCStatsLabels : public CCStatsLabelMaker
{
public:
    // Makes the director build its statistics labels with this maker from now on.
    static void install();

    virtual CCNode* createStatsLabel(const char* text);
    virtual void setStatsLabelText(CCNode* label, const char* text);
    virtual void statsLabelsReleased();
};

NS_FN_END

#endif
