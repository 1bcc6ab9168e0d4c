#include "App/MenuBar/Qt/StatusItemRenderer.h"

#include "App/MenuBar/Qt/ComposedRenderer.h"
#include "App/MenuBar/Qt/TwoLineRenderer.h"

namespace quillmere {

std::unique_ptr<StatusItemRenderer> makeRenderer(const RendererSpec& spec, ItemStyle style) {
    using Graphic = ComposedRenderer::Graphic;
    switch (style) {
        case ItemStyle::glyphValue:
            return std::make_unique<ComposedRenderer>(spec, Graphic::glyph);
        case ItemStyle::sparkline:
            return std::make_unique<ComposedRenderer>(spec, Graphic::sparkline);
        case ItemStyle::tinyBar:
            return std::make_unique<ComposedRenderer>(spec, Graphic::tinyBar);
        case ItemStyle::miniPie:
            return std::make_unique<ComposedRenderer>(spec, Graphic::pie);
        case ItemStyle::twoLine:
            return std::make_unique<TwoLineRenderer>(spec);
    }
    return std::make_unique<ComposedRenderer>(spec, Graphic::glyph);
}

}  // namespace quillmere
