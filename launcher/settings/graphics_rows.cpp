/*
 * Fills the graphics page with option rows whose selection depends on the current settings.
 * BuildGraphicsRows adds the renderer row, then the rows of either Lumabridge or Xenos, then two
 * rows shared by both. Each builder works on the same RowBuilder: it adds a row under a key and,
 * as a rule, binds it to a field of rows.settings. Some builders first correct that field, and
 * rows built after them read the corrected value, so the order of the calls matters.
 */
#include <algorithm>

#include "launcher/settings/category_rows.h"

namespace launcher {
namespace {

constexpr char kXenos[] = "Xenos";
// Three builders use this key, for a list of line counts, a list of scales and a fixed size. The
// branches on renderer and filter exclude one another, so one page gets just one of them.
constexpr char kInternalResolutionKey[] = "internal";

// By UpscalingQuality.
constexpr Text kQualityNames[] = {Text::QualityNative,   Text::QualityUltra,       Text::QualityQuality,
                                  Text::QualityBalanced, Text::QualityPerformance, Text::QualityUltraPerformance};

// The quality first becomes a number of lines for this shape, and the lines then become the size
// that is shown.
std::string UpscaledSizeText(const ImageShape& shape, UpscalingQuality quality) {
  return SizeText(InternalSize(shape, UpscaledLines(shape, quality)));
}

// The bracketed part is joined first, which makes it a std::string that the plain character
// pointer from Tr can be added to.
std::string AutomaticLabel(const std::string& outcome) { return Tr(Text::Automatic) + (" (" + outcome + ")"); }

void BuildRendererRow(RowBuilder& rows) {
  const bool vulkan = rows.settings.vulkan_present;
  // Without Vulkan the details open with the need for it instead of the Lumabridge text; the Xenos
  // text follows in both cases.
  const std::string details =
      Tr(vulkan ? Text::LumabridgeInfo : Text::NeedsVulkan) + std::string(" ") + Tr(Text::XenosInfo);
  OptionRow& row = rows.Add("renderer", Tr(Text::Renderer), {}, details);
  BindChoices(row, rows.settings.lumabridge,
              {{true, {"Lumabridge", Tr(Text::LumabridgeHelp), Tr(Text::Recommended)}},
               {false, {kXenos, Tr(Text::XenosHelp)}}});
  // This acts on the row alone. Which rows follow is decided in BuildGraphicsRows by the
  // lumabridge setting, not by vulkan_present.
  if (!vulkan) row.Disable(kXenos);
}

void BuildApiRow(RowBuilder& rows) {
  std::vector<Offer<GpuBackend>> offers = {{GpuBackend::D3d12, {"DirectX 12"}}};
  // DirectX 12 is in the list on any machine, and Vulkan joins it only where it was found.
  if (rows.settings.vulkan_present) offers.push_back({GpuBackend::Vulkan, {"Vulkan"}});
  OptionRow& row = rows.Add("api", Tr(Text::GraphicsApi), Tr(Text::XenosVulkanLessTested));
  row.indented = true;
  BindChoices(row, rows.settings.gpu_backend, offers);
}

void BuildGraphicsCardRow(RowBuilder& rows) {
  // The automatic offer comes ahead of the detected cards, so the list has an entry even when no
  // adapter was reported.
  std::vector<Offer<std::string>> offers = {{"", {Tr(Text::GraphicsCardAutomatic)}}};
  for (const GpuAdapter& adapter : rows.settings.gpu_adapters) offers.push_back({adapter.id, {adapter.name}});
  OptionRow& row = rows.Add("gpu", Tr(Text::GraphicsCard), Tr(Text::GraphicsCardHelp), Tr(Text::GraphicsCardInfo));
  BindDevices(row, rows.settings.gpu_adapter, std::move(offers));
  // Both renderers share this row, but under Xenos it also carries a note about the image options.
  if (!rows.settings.lumabridge) row.note = Tr(Text::XenosLacksImageOptions);
}

// The sharpness follows the filter's default, unless the player has moved it off the former filter's.
void FollowScalingChange(LauncherSettings& settings, Scaling former) {
  // Bilinear goes with Off, the other filters with Medium. Changing from Bilinear to Fsr therefore
  // turns Off into Medium, whereas a High that the player picked matches no default and stays.
  const auto defaultFor = [](Scaling filter) {
    return filter == Scaling::Bilinear ? Sharpness::Off : Sharpness::Medium;
  };
  // At this point lumabridge_scaling already holds the new filter, which is why the former one has
  // to be passed in.
  if (settings.lumabridge_sharpness == defaultFor(former)) {
    settings.lumabridge_sharpness = defaultFor(settings.lumabridge_scaling);
  }
  // The qualities on offer depend on the filter, so the stored one is brought in line once the
  // filter has changed.
  settings.launcher_upscaling_quality = settings.AllowedQuality();
}

void BuildUpscalingRow(RowBuilder& rows) {
  LauncherSettings& settings = rows.settings;
  OptionRow& row = rows.Add("scaling", Tr(Text::Upscaling), Tr(Text::UpscalingHelp), Tr(Text::UpscalingInfo));
  BindChoices(row, settings.lumabridge_scaling,
              {{Scaling::Bilinear, {Tr(Text::UpscalingOff), Tr(Text::UpscalingOffNote)}},
               {Scaling::Fsr, {"AMD FSR 1", Tr(Text::FsrNote)}},
               {Scaling::Nis, {"NVIDIA NIS", Tr(Text::NisNote)}}});
  // The former filter is copied while the row is built, because the setting has been overwritten
  // by the time the callback runs. The settings are held by reference and must outlive the row.
  AfterChoosing(row, [&settings, former = settings.lumabridge_scaling] { FollowScalingChange(settings, former); });
}

void BuildQualityRow(RowBuilder& rows) {
  LauncherSettings& settings = rows.settings;
  // This comes before the offers are made, and BuildUpscaledResolutionRow later computes its size
  // from the corrected value.
  settings.launcher_upscaling_quality = settings.AllowedQuality();

  std::vector<Offer<UpscalingQuality>> offers;
  for (const UpscalingQuality quality : UpscalingQualities(settings.lumabridge_scaling, settings.Shape())) {
    // The enumerator's value is the index into kQualityNames, so the table must keep the order of
    // the enumeration and have a name for each quality that can be offered.
    const char* name = Tr(kQualityNames[static_cast<std::size_t>(quality)]);
    offers.push_back({quality, {name, Format(Text::DrawnAt, UpscaledSizeText(settings.Shape(), quality))}});
  }
  OptionRow& row = rows.Add("quality", Tr(Text::UpscalingQuality), {}, Tr(Text::UpscalingQualityInfo));
  row.indented = true;
  BindChoices(row, settings.launcher_upscaling_quality, offers);
}

// Takes the place of the resolution list while an upscaling filter is on. The quality determines
// the size, so the row is disabled and merely shows the result. It belongs after BuildQualityRow,
// which may still change the quality.
void BuildUpscaledResolutionRow(RowBuilder& rows) {
  OptionRow& row = rows.Add(kInternalResolutionKey, Tr(Text::InternalResolution), Tr(Text::SetByUpscalingQuality),
                            Tr(Text::InternalResolutionHelp));
  row.indented = true;
  row.Disable(UpscaledSizeText(rows.settings.Shape(), rows.settings.launcher_upscaling_quality));
}

std::string LinesLabel(const ImageShape& shape, int lines) {
  const Size size = InternalSize(shape, lines);
  // The automatic entry is tested first, so it keeps its own label even when its size equals the
  // game's frame.
  if (lines == kAutomatic) return AutomaticLabel(SizeText(size));
  // A size equal to the game's own frame is worded as a scale of 1 instead of as a size.
  return size == kGameFrame ? ScaleChoiceText(1) : SizeText(size);
}

void BuildInternalLinesRow(RowBuilder& rows) {
  const ImageShape shape = rows.settings.Shape();
  // A reference, so the correction below changes the stored option itself while the page is being
  // built.
  int& setting = rows.settings.lumabridge_resolution_scale;
  const std::vector<int> counts = InternalLinesChoices(shape, setting);
  // A stored count that this shape doesn't offer falls back to automatic, so that the row isn't
  // bound to a count outside the list.
  if (std::ranges::count(counts, setting) == 0) setting = kAutomatic;

  std::vector<Offer<int>> offers;
  offers.reserve(counts.size());
  for (const int lines : counts) offers.push_back({lines, {LinesLabel(shape, lines)}});
  OptionRow& row = rows.Add(kInternalResolutionKey, Tr(Text::InternalResolution), Tr(Text::InternalResolutionHelp));
  row.indented = true;
  BindChoices(row, setting, offers);
}

void BuildDrawScaleRow(RowBuilder& rows) {
  // The scale that automatic stands for at the current resolution. It appears only in the label;
  // what gets stored is kAutomatic.
  const int automatic = AutoDrawScale(rows.settings.Resolution());
  std::vector<Offer<int>> offers = {{kAutomatic, {AutomaticLabel(ScaleChoiceText(automatic))}}};
  // Both ends are included, so each whole scale from 1 to kMaxDrawScale can be picked.
  for (int scale = 1; scale <= kMaxDrawScale; ++scale) offers.push_back({scale, {ScaleChoiceText(scale)}});
  OptionRow& row = rows.Add(kInternalResolutionKey, Tr(Text::InternalResolution),
                            Format(Text::TimesAWholeNumber, kGameFrame.width, kGameFrame.height));
  BindChoices(row, rows.settings.launcher_render_scale, offers);
}

void BuildAntialiasingRow(RowBuilder& rows) {
  using enum Antialiasing;
  BindChoices(rows.Add("aa", Tr(Text::Antialiasing), Tr(Text::AntialiasingHelp)), rows.settings.lumabridge_antialiasing,
              {{Smaa, {"SMAA"}}, {Fxaa, {"FXAA"}}, {Off, {Tr(Text::AntialiasingNone)}}});
}

void BuildSharpnessRow(RowBuilder& rows) {
  using enum Sharpness;
  OptionRow& row = rows.Add("sharpness", Tr(Text::Sharpness), Tr(Text::SharpnessHelp), Tr(Text::SharpnessInfo));
  BindChoices(row, rows.settings.lumabridge_sharpness,
              {{Off, {Tr(Text::LevelOff)}},
               {Low, {Tr(Text::LevelLow)}},
               {Medium, {Tr(Text::LevelMedium)}},
               {High, {Tr(Text::LevelHigh)}}});
}

void BuildAnisotropyRow(RowBuilder& rows) {
  using enum Anisotropy;
  OptionRow& row = rows.Add("anisotropic", Tr(Text::AnisotropicFiltering), Tr(Text::AnisotropicFilteringHelp));
  BindChoices(row, rows.settings.anisotropic_override,
              {{Off, {Tr(Text::Off)}}, {X2, {"2×"}}, {X4, {"4×"}}, {X8, {"8×"}}, {X16, {"16×"}}});
}

void BuildAmbientOcclusionRow(RowBuilder& rows) {
  using enum AmbientOcclusion;
  OptionRow& row = rows.Add("ambient_occlusion", Tr(Text::AmbientOcclusion), Tr(Text::AmbientOcclusionHelp),
                            Tr(Text::AmbientOcclusionInfo));
  BindChoices(row, rows.settings.lumabridge_ao,
              {{Original, {"Original"}},
               {Low, {Tr(Text::LevelLow)}},
               {Medium, {Tr(Text::LevelMedium)}},
               {High, {Tr(Text::LevelHigh)}},
               {Ultra, {"Ultra"}}});
  // Xenos has no such option, so the row shows the label of its first choice, "Original". This
  // relies on that choice staying first and on BindChoices having filled the list already. The
  // stored level is left alone.
  if (!rows.settings.lumabridge) {
    row.Disable(row.choices.front().label);
    row.help = row.details = Tr(Text::OnlyWithLumabridge);
  }
}

void BuildLumabridgeRows(RowBuilder& rows) {
  BuildGraphicsCardRow(rows);
  rows.Heading(Text::Upscaling);
  BuildUpscalingRow(rows);
  // Bilinear means that no upscaler is used, so the player picks the internal resolution directly.
  // With a filter the quality decides it, and the resolution row just reports the outcome.
  if (rows.settings.lumabridge_scaling == Scaling::Bilinear) {
    BuildInternalLinesRow(rows);
  } else {
    BuildQualityRow(rows);
    BuildUpscaledResolutionRow(rows);
  }
  BuildChoiceRows(rows, game::ToggleGroup::Graphics, true);
  rows.Heading(Text::SectionImage);
  BuildAntialiasingRow(rows);
  BuildSharpnessRow(rows);
}

// The resolution is offered here as a multiple of the game's frame, not as a number of lines, and
// there are no rows for upscaling, antialiasing or sharpness.
void BuildXenosRows(RowBuilder& rows) {
  BuildApiRow(rows);
  BuildGraphicsCardRow(rows);
  rows.Heading(Text::SectionImage);
  BuildDrawScaleRow(rows);
}

}  // namespace

void BuildGraphicsRows(RowBuilder& rows) {
  rows.Heading(Text::Renderer);
  BuildRendererRow(rows);
  // The branch is taken while the page is built, so a change of renderer shows its rows only once
  // the rows are built again.
  if (rows.settings.lumabridge) {
    BuildLumabridgeRows(rows);
  } else {
    BuildXenosRows(rows);
  }
  BuildAnisotropyRow(rows);
  BuildAmbientOcclusionRow(rows);
}

}  // namespace launcher
