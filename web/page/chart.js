// Songs per level as an SVG bar chart drawn by the page; each bar and count
// carries data-level for whoever reads the chart.

const svgNs = "http://www.w3.org/2000/svg";

function make(name, attributes, text) {
  const element = document.createElementNS(svgNs, name);
  for (const [key, value] of Object.entries(attributes)) element.setAttribute(key, String(value));
  if (text !== undefined) element.textContent = text;
  return element;
}

// `levels` as /api/levels gives them ({"1": n, ...}), `names` level 1's first.
export function drawChart(svg, levels, names) {
  const counts = names.map((_, i) => levels[String(i + 1)] || 0);
  const most = Math.max(1, ...counts);
  const width = 320, top = 18, base = 150, slot = width / names.length;
  svg.replaceChildren();
  svg.setAttribute("aria-label", "Songs per level: " + counts.map((n, i) => names[i] + " " + n).join(", "));
  counts.forEach((count, i) => {
    const height = Math.round(((base - top) * count) / most);
    const x = i * slot + slot * 0.2;
    svg.append(make("rect", { x, y: base - height, width: slot * 0.6, height, "data-level": i + 1 }));
    svg.append(make("text", { x: x + slot * 0.3, y: base - height - 4, class: "count", "data-level": i + 1 }, String(count)));
    svg.append(make("text", { x: x + slot * 0.3, y: base + 16, class: "name" }, names[i]));
  });
}
