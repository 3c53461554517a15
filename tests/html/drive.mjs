// Drives a page of telmur-import --html in Debian's Chromium, headless, through puppeteer-core:
// loads it from a file URL, sets the joints round by round through window.telmur, reads every
// link's world matrix, checks that the drawing is not blank, and saves a screenshot.
//
//   node drive.mjs PAGE REQUEST.json RESULT.json [SCREENSHOT.png]
//
// REQUEST: {"rounds": [[{"joint": NAME, "tree": TREE, "value": Q}, ...], ...]}
// RESULT: {"webgl", "errors": [console errors and uncaught exceptions], "joints", "links", "meshes",
//          "hover": [{"name", "tree", "tip"}] (the tip shown with the pointer on a link),
//          "loops": window.telmur.loops(),
//          "rounds": [[{"name", "tree", "pose": 4x4}, ...]], "drawing": {"colours", "covered"}}
// Chromium is the one named by TELMUR_CHROMIUM, else `chromium` on PATH.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import puppeteer from 'puppeteer-core';

const [page, requestFile, resultFile, screenshot] = process.argv.slice(2);
if (!resultFile) {
    console.error('usage: node drive.mjs PAGE REQUEST.json RESULT.json [SCREENSHOT.png]');
    process.exit(2);
}

function findChromium() {
    if (process.env.TELMUR_CHROMIUM) return process.env.TELMUR_CHROMIUM;
    return execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
}

const request = JSON.parse(readFileSync(requestFile, 'utf8'));
const profile = mkdtempSync(join(tmpdir(), 'telmur-chromium-'));
const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    // WebGL in software: the pages are the project's own, trusted content.
    '--enable-unsafe-swiftshader', '--window-size=1200,750'];
// Chromium refuses to start as root with its sandbox; users are not root.
if (process.getuid?.() === 0) args.push('--no-sandbox');

const browser = await puppeteer.launch({
    executablePath: findChromium(), headless: true, userDataDir: profile, args,
    timeout: 60000, protocolTimeout: 120000,
});
try {
    const tab = await browser.newPage();
    await tab.setViewport({ width: 1200, height: 750 });
    const errors = [];
    tab.on('console', (message) => {
        if (message.type() === 'error') errors.push(`console: ${message.text()}`);
    });
    tab.on('pageerror', (error) => errors.push(`page: ${error.message}`));
    await tab.goto(pathToFileURL(resolve(page)).href, { waitUntil: 'load', timeout: 60000 });
    await tab.waitForFunction(() => window.telmur !== undefined, { timeout: 30000 });

    const result = await tab.evaluate((rounds) => {
        const t = window.telmur;
        const links = t.links();
        const read = () => links.map((l) => ({ ...l, pose: t.linkPose(l.name, l.tree) }));
        const out = { webgl: t.webgl, joints: t.joints(), links, meshes: t.meshes(), rounds: [] };
        for (const round of rounds) {
            for (const step of round) t.setJoint(step.joint, step.value, step.tree);
            out.rounds.push(read());
        }
        t.zero();
        return out;
    }, request.rounds);

    // The drawing at zero: how many pixels differ from the background, in how many colours.
    result.loops = await tab.evaluate(() => window.telmur.loops());
    result.drawing = await tab.evaluate(() => {
        window.telmur.render();
        const view = document.getElementById('view');
        const copy = document.createElement('canvas');
        copy.width = view.width;
        copy.height = view.height;
        const context = copy.getContext('2d');
        context.drawImage(view, 0, 0);
        const pixels = context.getImageData(0, 0, copy.width, copy.height).data;
        const colours = new Set();
        let covered = 0;
        for (let i = 0; i < pixels.length; i += 4) {
            const rgb = (pixels[i] << 16) | (pixels[i + 1] << 8) | pixels[i + 2];
            if (rgb !== 0xf4f5f7) covered += 1;
            if (colours.size < 1000) colours.add(rgb);
        }
        return { colours: colours.size, covered: covered / (pixels.length / 4) };
    });
    // Names on hover: the pointer over each link's origin shows the link's name.
    result.hover = [];
    for (const link of result.links.filter((l) => !l.frame).slice(0, 12)) {
        const [x, y] = await tab.evaluate((l) => window.telmur.screenPosition(l.name, l.tree), link);
        await tab.mouse.move(x, y);
        const tip = await tab.evaluate(() => {
            const box = document.getElementById('tip');
            return box.hidden ? '' : box.textContent;
        });
        result.hover.push({ name: link.name, tree: link.tree, tip });
    }
    await tab.mouse.move(1, 1);
    if (screenshot) await tab.screenshot({ path: screenshot });
    result.errors = errors;
    writeFileSync(resultFile, JSON.stringify(result));
} finally {
    await browser.close();
    rmSync(profile, { recursive: true, force: true });
}
