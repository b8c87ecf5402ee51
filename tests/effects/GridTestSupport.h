// A picture for the grid tests whose halves tell whether a grid kept, swapped or dropped them.
#ifndef FENNEC_TESTS_EFFECTS_GRIDTESTSUPPORT_H
#define FENNEC_TESTS_EFFECTS_GRIDTESTSUPPORT_H

#include "support/FrameFixture.h"

namespace fennec_test {

const uint8_t kGridRed[4] = {255, 0, 0, 255};
const uint8_t kGridBlue[4] = {0, 0, 255, 255};

// A plain node holding red on the left half of a square window of `pixels`, blue on the right.
inline fennec::CCNode* redLeftBlueRight(int pixels)
{
    fennec::CCNode* node = fennec::CCNode::create();
    FillNode* left = FillNode::create(fennec::CCSizeMake(pixels / 2, pixels), kGridRed);
    FillNode* right = FillNode::create(fennec::CCSizeMake(pixels / 2, pixels), kGridBlue);
    right->setPosition(fennec::ccp(pixels / 2, 0));
    node->addChild(left);
    node->addChild(right);
    return node;
}

} // namespace fennec_test

#endif
