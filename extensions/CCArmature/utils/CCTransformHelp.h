// Conversions between the transform fields of an armature record and affine matrices: how a key
// frame is re-expressed in its parent bone's space, and how a bone's matrix is taken apart again.
#ifndef FENNEC_EXTENSIONS_CCARMATURE_UTILS_CCTRANSFORMHELP_H
#define FENNEC_EXTENSIONS_CCARMATURE_UTILS_CCTRANSFORMHELP_H

#include "cocoa/CCAffineTransform.h"
#include "extensions/CCArmature/datas/CCDatas.h"

NS_FN_EXT_BEGIN

// Main thread only: the conversions share scratch values.
class CCTransformHelp
{
public:
    // The node expressed in the parent node's space: its matrix, then the inverse of the parent's.
    static void transformFromParent(CCBaseData& node, const CCBaseData& parentNode);

    // a = scaleX cos(skewY), b = scaleX sin(skewY), c = scaleY sin(skewX), d = scaleY cos(skewX).
    static void nodeToMatrix(const CCBaseData& node, CCAffineTransform& matrix);
    // Writes only the position, skews and scales of the node.
    static void matrixToNode(const CCAffineTransform& matrix, CCBaseData& node);

    static CCAffineTransform helpMatrix1;
    static CCAffineTransform helpMatrix2;
    static CCPoint helpPoint1;
    static CCPoint helpPoint2;
};

NS_FN_EXT_END

#endif
