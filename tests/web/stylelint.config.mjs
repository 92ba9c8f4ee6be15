// The pages' style sheets (res/page/*.css). Every byte of a file is page
// text, so the rules follow how the pages' sheets are written (the
// template's sheet as well) rather than the other way round.
export default {
  extends: ["stylelint-config-standard"],
  rules: {
    // Rules, blocks and comments follow one another without a blank line.
    "rule-empty-line-before": null,
    "comment-empty-line-before": null,
    "at-rule-empty-line-before": null,
    // Margins and paddings name all four sides.
    "shorthand-property-no-redundant-values": null,
    // Attribute values that are plain words stand without quotes.
    "selector-attribute-quotes": null,
    // Media queries in the prefix form, which older browsers read too.
    "media-feature-range-notation": "prefix",
    // A selector list that names a state of every link (.kelo a:hover, .kelo
    // .fold a:hover) keeps each at the specificity of its other states.
    "no-descending-specificity": [true, { ignore: ["selectors-within-list"] }],
  },
};
