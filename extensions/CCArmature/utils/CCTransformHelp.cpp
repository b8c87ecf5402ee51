// Record-to-matrix conversions for bones and the XML reader.
#include "extensions/CCArmature/utils/CCTransformHelp.h"

#include <cmath>

// Turns position, scale and skew fields into an affine matrix and back, and uses both directions
// to move a record into its parent's space. The static helpers are scratch space that calls
// overwrite, so nothing may be kept in them from one call to the next. Both directions follow the
// same angle convention and must be changed together.
NS_FN_EXT_BEGIN

namespace {

// The float nearest pi/2, as the decomposition has always used it.
const float kHalfPi = 1.5707964f;

} // namespace

CCAffineTransform CCTransformHelp::helpMatrix1;
CCAffineTransform CCTransformHelp::helpMatrix2;
CCPoint CCTransformHelp::helpPoint1;
CCPoint CCTransformHelp::helpPoint2;

void CCTransformHelp::transformFromParent(CCBaseData& node, const CCBaseData& parentNode)
{
    nodeToMatrix(node, helpMatrix1);
    nodeToMatrix(parentNode, helpMatrix2);
    // The parent's matrix must be invertible, so neither of its scales may be 0.
    helpMatrix2 = CCAffineTransformInvert(helpMatrix2);
    // With an unrotated parent at x 20 and scale 2, a node at x 50 ends up at (50 - 20) / 2 = 15.
    helpMatrix1 = CCAffineTransformConcat(helpMatrix1, helpMatrix2);
    matrixToNode(helpMatrix1, node);
}

void CCTransformHelp::nodeToMatrix(const CCBaseData& node, CCAffineTransform& matrix)
{
    const double skewX = node.skewX;
    const double skewY = node.skewY;
    matrix.a = static_cast<float>(node.scaleX * std::cos(skewY));
    matrix.b = static_cast<float>(node.scaleX * std::sin(skewY));
    matrix.c = static_cast<float>(node.scaleY * std::sin(skewX));
    matrix.d = static_cast<float>(node.scaleY * std::cos(skewX));
    matrix.tx = node.x;
    matrix.ty = node.y;
}

void CCTransformHelp::matrixToNode(const CCAffineTransform& matrix, CCBaseData& node)
{
    // The images of the unit y and x axes, without the translation.
    helpPoint1 = CCPoint(matrix.c, matrix.d);
    helpPoint2 = CCPoint(matrix.a, matrix.b);

    // The y axis image has the angle pi/2 - skewX, hence the subtraction and the sign. For the
    // identity, atan2f(1, 0) is pi/2 and the skew is 0.
    node.skewX = -(atan2f(helpPoint1.y, helpPoint1.x) - kHalfPi);
    node.skewY = atan2f(helpPoint2.y, helpPoint2.x);
    // Scales come back as lengths, never negative: a scaleX of -1 returns as 1 with skewY half a
    // turn away.
    node.scaleX = static_cast<float>(std::sqrt(static_cast<double>(matrix.a) * matrix.a +
                                               static_cast<double>(matrix.b) * matrix.b));
    node.scaleY = static_cast<float>(std::sqrt(static_cast<double>(matrix.c) * matrix.c +
                                               static_cast<double>(matrix.d) * matrix.d));
    node.x = matrix.tx;
    node.y = matrix.ty;
}

NS_FN_EXT_END
