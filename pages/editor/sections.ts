// The Personalize sections built from the common controls: Profile, Desk,
// Appearance, Personality, Care and Senses (Behaviour has its own module).
import { CityLookup, WEATHER_UNREACHABLE, readWeatherPlace } from '../weather';
import { STORAGE_KEYS, accentForStyle, ACTIVITY_LEVELS, EARS, el, EYE_SHAPES, HATS, hexColour, icon, STYLES, type PetConfig, type SpecialDay } from '../shared';
import { attrs, button, cap, colour, group, range, row, seg, select, statusLine, switchCtl, textField, uid } from './controls';
import { dndSwitch } from './deskTools';
import type { Editor } from './editor';
import { hourOfDay, minutes, percent } from './formats';
import { applyStartingLook, STARTING_LOOKS, surpriseLook, wearsLook } from './looks';
import type { PersonalizeSection } from './pageTable';
import { drawReactions } from './reactions';
import { clampDay, comingDay, daysInMonth, MONTHS, SPECIAL_DAYS_MAX } from './specialDays';
import { saveTheme, readTheme, type ThemeChoice } from './theme';

export type SectionDrawer = (ed: Editor, box: HTMLElement) => void;

type Num<T> = { [K in keyof T]: T[K] extends number ? K : never }[keyof T];
type Bool<T> = { [K in keyof T]: T[K] extends boolean ? K : never }[keyof T];

/** A row with a range over a number field of `obj()`. */
function rangeRow<T extends object>(ed: Editor, name: string, desc: string | null, obj: () => T, key: Num<T>, min: number, max: number, step: number, format: (v: number) => string): HTMLElement {
  return row(name, desc, (id, label) =>
    range(
      {
        min,
        max,
        step,
        get: () => obj()[key] as number,
        set: (v) => {
          (obj() as Record<Num<T>, number>)[key] = v;
          ed.requestSave();
        },
        format,
      },
      id,
      label,
    ),
  );
}

/** A row with a switch over a boolean field of `obj()`. */
function switchRow<T extends object>(ed: Editor, name: string, desc: string | null, obj: () => T, key: Bool<T>, label = name): HTMLElement {
  return row(name, desc, (id) =>
    switchCtl(label, () => obj()[key] as boolean, (on) => {
      (obj() as Record<Bool<T>, boolean>)[key] = on;
      ed.requestSave();
    }, id),
  );
}

// Profile ------------------------------------------------------------------

function identity(ed: Editor, emblem: 'robot' | 'person' | 'together', caption: string, key: 'name' | 'owner' | 'giver', max: number): HTMLElement {
  return el(
    'div',
    { class: 'identity' },
    el('span', { class: 'emblem' }, icon(emblem)),
    textField(caption, max, () => ed.cfg[key], (v) => {
      ed.cfg[key] = v;
      ed.requestSave();
    }),
  );
}

function tearOff(days: readonly SpecialDay[], now: number): HTMLElement {
  const next = comingDay(days, now);
  const t = attrs(el('div', { class: 'tear-off' }), { 'aria-hidden': 'true' });
  if (next) t.append(el('span', { class: 'month', text: MONTHS[next.m - 1]! }), el('span', { class: 'day', text: String(next.d) }));
  else t.append(el('span', { class: 'month', text: MONTHS[new Date(now).getMonth()]! }), el('span', { class: 'day' }, icon('love')));
  return t;
}

const profile: SectionDrawer = (ed, box) => {
  const cfg = ed.cfg;
  box.append(group('Names', null, identity(ed, 'robot', 'Pet name', 'name', 24), identity(ed, 'person', 'Your name', 'owner', 24), identity(ed, 'together', 'Partner display name', 'giver', 32)));
  const head = el('div', { class: 'special-head' });
  const refreshTear = () => head.querySelector('.tear-off')?.replaceWith(tearOff(cfg.dates, ed.clock.now()));
  const full = cfg.dates.length >= SPECIAL_DAYS_MAX;
  head.append(
    tearOff(cfg.dates, ed.clock.now()),
    el(
      'div',
      null,
      el('h3', { text: 'Special days' }),
      el('p', { text: 'Pick a birthday or anniversary and write a little message to celebrate it each year.' }),
      full
        ? el('p', { class: 'note', text: 'All 20 days are in use.' })
        : button('+ Add a special day', () => {
            const now = new Date(ed.clock.now());
            cfg.dates.push({ label: '', m: now.getMonth() + 1, d: now.getDate() });
            ed.requestSave();
            ed.redraw(true);
            const fields = ed.panel.querySelectorAll<HTMLInputElement>('.special-date .message input');
            fields[fields.length - 1]?.focus();
          }, { cls: 'primary' }),
    ),
  );
  const list = el('div', { class: 'special-list' });
  cfg.dates.forEach((day, i) => {
    const dayId = uid('day');
    const dayInput = el('input', { type: 'number', id: dayId, min: '1', max: String(daysInMonth(day.m)), step: '1' });
    dayInput.value = String(day.d);
    const store = () => {
      dayInput.max = String(daysInMonth(day.m));
      day.d = clampDay(dayInput.value, day.m);
      refreshTear();
      ed.requestSave();
    };
    dayInput.addEventListener('change', () => {
      store();
      dayInput.value = String(day.d);
    });
    const message = textField('message', 80, () => day.label, (v) => {
      day.label = v;
      ed.requestSave();
    }, { placeholder: 'Happy anniversary, {owner}!' });
    message.classList.add('message');
    const month = select('month', MONTHS.map((m, k) => ({ value: String(k + 1), label: m })), String(day.m), (v) => {
      day.m = Number(v);
      store();
      dayInput.value = String(day.d);
    });
    list.append(
      el(
        'div',
        { class: 'special-date' },
        message,
        month,
        el('label', { class: 'field', htmlFor: dayId }, el('span', { class: 'label', text: 'day' }), dayInput),
        button('', () => ed.preview.tryOut({ do: 'cheer', mood: 'excited', emote: 'flower', say: day.label || 'Happy day, {owner}!' }), {
          icon: 'play',
          label: 'Preview celebration',
          title: 'Preview',
          cls: 'icon-only',
        }),
        button('', () => {
          cfg.dates.splice(i, 1);
          ed.requestSave();
          ed.redraw(true);
        }, { icon: 'close', label: 'Remove special day', title: 'Remove', cls: 'icon-only' }),
      ),
    );
  });
  box.append(el('section', { class: 'group special' }, head, list));
};

// Desk ---------------------------------------------------------------------

const desk: SectionDrawer = (ed, box) => {
  const cfg = ed.cfg;
  const scene = el('div', { class: `desk-scene ${cfg.desk.corner}` });
  attrs(scene, { 'aria-hidden': 'true' });
  scene.append(el('div', { class: 'screen' }, el('div', { class: 'window' }), el('div', { class: 'mini-pet' })));
  const corner = seg('Home corner', [{ value: 'left', label: 'Bottom left' }, { value: 'right', label: 'Bottom right' }], () => cfg.desk.corner, (v) => {
    cfg.desk.corner = v;
    scene.className = `desk-scene ${v}`;
    ed.requestSave();
  });
  box.append(
    el('section', { class: 'group desk-intro' }, scene, el('div', null, el('h3', { text: 'A corner of my own' }), el('p', { text: 'I’ll tuck in here while you focus. If your work needs the space, I’ll move to the other side.' }), corner)),
    group(
      'While you work',
      null,
      row('Do not disturb', 'Quietly read, garden and work on a laptop. Messages and reminders wait here until you switch it off.', () => dndSwitch(ed.doc, ed.store)),
      switchRow(ed, 'Make room for work', 'Use the active window and text cursor position when available. Your typing stays private.', () => cfg.senses, 'windows'),
      row('When both corners are in use', 'Tap the small robot to bring it back. For a hidden pet, use Show here below.', () =>
        seg('Busy corners', [{ value: 'small', label: 'Shrink' }, { value: 'hide', label: 'Hide' }, { value: 'full', label: 'Stay full size' }], () => cfg.desk.covered, (v) => {
          cfg.desk.covered = v;
          ed.requestSave();
        }),
      ),
      switchRow(ed, 'When the desktop is clear', 'Let your pet wander during idle moments.', () => cfg.desk, 'roam', 'Roam on a clear desk'),
      switchRow(ed, 'One-click play', 'Hover over your pet for the games. You can also press 1 to 8 with the pet focused.', () => cfg.desk, 'shortcuts'),
    ),
    el(
      'div',
      { class: 'bar' },
      button('Go to corner', () => ed.askDesk(STORAGE_KEYS.deskRequest, { action: 'home', at: ed.clock.now() })),
      button('Show here for 30 seconds', () => ed.askDesk(STORAGE_KEYS.deskRequest, { action: 'show', at: ed.clock.now() }), { cls: 'primary' }),
    ),
    group(
      'Panel theme',
      null,
      row('Lighting', 'Follow your computer or pick a favorite.', () =>
        seg<ThemeChoice>('Panel theme', [{ value: 'system', label: 'System' }, { value: 'light', label: 'Day' }, { value: 'dark', label: 'Night' }], () => readTheme(ed.store), (v) => {
          saveTheme(v, ed.store);
          ed.applyTheme();
        }),
      ),
    ),
  );
};

// Appearance ---------------------------------------------------------------

const appearance: SectionDrawer = (ed, box) => {
  const cfg = ed.cfg;
  const chooseAgain = (name: string) => {
    ed.requestSave();
    ed.redraw(true);
    ed.panel.querySelector<HTMLElement>(`.palette[data-name="${name}"]`)?.focus();
  };
  box.append(
    group('Start from a look', null, paletteButtons(cfg, (name) => chooseAgain(name)), el('div', { class: 'bar' }, button('Surprise me', () => {
      surpriseLook(cfg, ed.random);
      ed.requestSave();
      ed.redraw(true);
    }))),
    group(
      'Basics',
      null,
      row('Style', 'Choose lashes and a bow or a bow tie', () =>
        seg('Style', STYLES.map((s) => ({ value: s, label: cap(s) })), () => cfg.look.style, (v) => {
          const before = cfg.colors.accent;
          cfg.colors.accent = accentForStyle(cfg.colors.accent, v);
          cfg.look.style = v;
          ed.requestSave();
          if (before !== cfg.colors.accent) ed.redraw(true);
        }),
      ),
      switchRow(ed, 'Bow or bow tie', 'always wears it', () => cfg.look, 'mark', 'always wears its bow or bow tie'),
      rangeRow(ed, 'Size', `On your desktop · ${percent(0.25)}–${percent(1.6)} · Default ${percent(0.6)}`, () => cfg, 'size', 0.25, 1.6, 0.05, percent),
    ),
    group(
      'Motion and graphics',
      null,
      switchRow(ed, 'Reduce motion', 'softens jumps and turns. Your system preference also applies.', () => cfg, 'reduceMotion'),
      switchRow(ed, 'Lite graphics', 'lowers rendering resolution and effects for slower devices', () => cfg, 'lite'),
    ),
    group(
      'Colours',
      null,
      el(
        'div',
        { class: 'colours' },
        ...([['body', 'Body'], ['accent', 'Accent'], ['screen', 'Face screen'], ['eyes', 'Eyes'], ['scarf', 'Scarf']] as const).map(([k, label]) =>
          colour(label, () => cfg.colors[k], (v) => {
            const c = hexColour(v);
            if (c === null) return;
            cfg.colors[k] = c;
            ed.requestSave();
          }),
        ),
      ),
    ),
    group(
      'Shape and outfit',
      null,
      row('Wearing', 'Auto changes with the moment', () => seg('Wearing', HATS.map((h) => ({ value: h, label: h })), () => cfg.look.hat, (v) => {
        cfg.look.hat = v;
        ed.requestSave();
      }), { wide: true }),
      row('Ears', null, () => seg('Ears', EARS.map((h) => ({ value: h, label: cap(h) })), () => cfg.look.ears, (v) => {
        cfg.look.ears = v;
        ed.requestSave();
      })),
      row('Eyes', null, () => seg('Eyes', EYE_SHAPES.map((h) => ({ value: h, label: cap(h) })), () => cfg.look.eyes, (v) => {
        cfg.look.eyes = v;
        ed.requestSave();
      })),
      rangeRow(ed, 'Head size', null, () => cfg.look, 'head', 0.85, 1.2, 0.01, percent),
      rangeRow(ed, 'Belly', 'slim to chubby', () => cfg.look, 'belly', 0.85, 1.3, 0.01, percent),
      switchRow(ed, 'Rosy cheeks', 'blushes when happy', () => cfg.look, 'cheeks'),
      switchRow(ed, 'Striped tail', 'Add a swishing tail and matching paw prints', () => cfg.look, 'tail'),
      switchRow(ed, 'Scarf', 'Keep the scarf on in any weather', () => cfg.look, 'scarf'),
      switchRow(ed, 'Glossy shell', null, () => cfg.look, 'glossy'),
    ),
  );
};

/** The starting-look chips for a configuration (also the gift designer's). */
export function paletteButtons(cfg: PetConfig, after: (name: string) => void): HTMLElement {
  const box = el('div', { class: 'palettes' });
  for (const l of STARTING_LOOKS) {
    const sw = (c: string) => {
      const s = el('i', { class: 'swatch' });
      s.style.background = c;
      return s;
    };
    const b = el('button', { type: 'button', class: 'palette', title: l.name }, el('span', { class: 'swatches' }, sw(l.colors.body), sw(l.colors.accent), sw(l.colors.screen), sw(l.colors.eyes)), el('span', { text: l.name }));
    b.dataset['name'] = l.name;
    attrs(b, { 'aria-label': l.name, 'aria-pressed': wearsLook(cfg, l) ? 'true' : 'false' });
    b.addEventListener('click', () => {
      applyStartingLook(cfg, l);
      after(l.name);
    });
    box.append(b);
  }
  return box;
}

// Personality --------------------------------------------------------------

const ACTIVITY_TEXT: Record<string, string> = { cozy: 'mostly stays in its corner', balanced: 'wanders now and then', playful: 'all over the place' };

const personality: SectionDrawer = (ed, box) => {
  const p = ed.cfg.personality;
  box.append(
    group(
      'How active',
      'When your desk is clear, this sets the pace of play. Choose a home corner in Desk.',
      row('Activity', ACTIVITY_TEXT[p.activity] ?? '', () => seg('Activity', ACTIVITY_LEVELS.map((a) => ({ value: a, label: cap(a) })), () => p.activity, (v) => {
        p.activity = v;
        ed.requestSave();
        const sig = ed.signal;
        setTimeout(() => {
          if (!sig.aborted) ed.redraw(true);
        }, 100);
      })),
      rangeRow(ed, 'Energy', 'zoomies and fidgets', () => p, 'energy', 0, 1, 0.05, percent),
      rangeRow(ed, 'Wanderlust', 'how far it likes to go', () => p, 'wanderlust', 0, 1, 0.05, percent),
    ),
    group(
      'Character',
      null,
      rangeRow(ed, 'Cuddly', 'how easily petting makes it melt', () => p, 'cuddly', 0, 1, 0.05, percent),
      rangeRow(ed, 'Chatty', 'how often it says something', () => p, 'chatty', 0, 1, 0.05, percent),
      rangeRow(ed, 'Voice', 'little chirps; all the way left is silent', () => ed.cfg, 'sound', 0, 1, 0.05, percent),
      switchRow(ed, 'Sulks', 'ignored for ages, it turns its back until you pet it', () => p, 'sulk'),
    ),
    group('Sleep', null, rangeRow(ed, 'Falls asleep after', 'when the mouse has not moved', () => p, 'sleepAfterMin', 1, 60, 1, (v) => `${v} min`)),
  );
};

// Care ---------------------------------------------------------------------

const care: SectionDrawer = (ed, box) => {
  const c = ed.cfg.care;
  const every = (v: number) => `every ${minutes(v)}`;
  const both = (name: string, on: 'water' | 'stretch', key: 'waterEveryMin' | 'stretchEveryMin') =>
    row(name, null, (id, label) => [
      switchCtl(name, () => c[on], (v) => {
        c[on] = v;
        ed.requestSave();
      }, id),
      range({ min: 15, max: 240, step: 5, get: () => c[key], set: (v) => {
        c[key] = v;
        ed.requestSave();
      }, format: every }, id, label),
    ]);
  box.append(
    group(
      'Water and stretching',
      'It drinks or stretches by itself, and only invites you if you have been at it the whole time. Tap it to say you joined in.',
      both('Water', 'water', 'waterEveryMin'),
      both('Stretch', 'stretch', 'stretchEveryMin'),
      switchRow(ed, 'Daily check-in', 'once a day. Your answer stays on this device.', () => c, 'checkin'),
    ),
    group(
      'Focus',
      'Right-click the pet → Focus. It works quietly beside you. Partner messages and gestures still arrive.',
      rangeRow(ed, 'Focus', null, () => c, 'focusMin', 5, 90, 5, minutes),
      rangeRow(ed, 'Break', null, () => c, 'breakMin', 1, 30, 1, minutes),
      rangeRow(ed, 'Long break', 'after every fourth', () => c, 'longBreakMin', 5, 60, 5, minutes),
    ),
    group(
      'Quiet',
      null,
      rangeRow(ed, '“Not now” keeps it quiet for', 'after you brush it off', () => c, 'quietMin', 5, 240, 5, minutes),
      switchRow(ed, 'Wind down at night', 'yawns, dims its lights, suggests sleep once', () => ed.cfg.personality, 'windDown'),
      rangeRow(ed, 'Bedtime', null, () => ed.cfg.personality, 'bedtime', 19, 27, 0.5, hourOfDay),
    ),
  );
};

// Senses -------------------------------------------------------------------

const SENSES = [
  ['Sound', 'puts its headphones on', 'music', 'Only how loud the speakers are right now. Never the sound itself.'],
  ['Dance to it', 'bobs along while something plays', 'dance', 'Uses the same loudness as above.'],
  ['Calls', 'quiets pet chatter and sounds during calls. Your partner can still reach you', 'calls', 'Only whether some app is using the microphone right now, the same thing the mic icon on the taskbar shows. Never the sound, never which app.'],
  ['Windows', 'Makes room for your active window and typing area', 'windows', 'Uses window bounds, switches and the location of a text cursor when Windows provides one. No text or keystrokes are read.'],
  ['Full screen', 'steps aside for films and games. Partner alerts show only an envelope', 'fullscreen', 'Only whether something covers the whole screen.'],
  ['Battery', 'sleepy when low, perky when plugged in', 'battery', 'Battery level and whether the charger is in.'],
  ['Time of day', 'good mornings, bedtime', 'clock', 'The clock and the date.'],
] as const;

let lookup: CityLookup | null = null;

const senses: SectionDrawer = (ed, box) => {
  const s = ed.cfg.senses;
  const withNote = (r: HTMLElement, note: string) => {
    r.append(el('p', { class: 'note', text: note }));
    return r;
  };
  const place = readWeatherPlace(ed.store);
  const city = textField('city', 60, () => place?.city ?? '', () => undefined, { placeholder: 'e.g. Chennai', id: 'city' });
  const cityInput = city.querySelector('input') as HTMLInputElement;
  const line = statusLine();
  lookup ??= new CityLookup(ed.store);
  const use = async () => {
    line.textContent = 'Looking…';
    line.classList.remove('problem');
    try {
      const found = await lookup!.find(cityInput.value);
      if (!found) return;
      cityInput.value = found.city;
      line.textContent = `Weather for ${found.city} is on.`;
    } catch (err) {
      line.textContent = err instanceof Error && err.message ? err.message : WEATHER_UNREACHABLE;
      line.classList.add('problem');
    }
  };
  cityInput.addEventListener('keydown', (e) => {
    if (e.key === 'Enter') void use();
  });
  box.append(
    el('p', { class: 'lead', text: 'It never reads your files, your typing, window titles or what is on screen. Each sense says exactly what it uses.' }),
    group(
      'What it notices',
      null,
      withNote(row('You', 'always on', () => null), 'Where the cursor is and how it moves: nearby, far away, resting, gone for a while, back again.'),
      ...SENSES.map(([name, desc, key, note]) => withNote(switchRow(ed, name, desc, () => s, key), note)),
    ),
    group(
      'Weather',
      'Open-Meteo gets the city you choose once. Later forecasts use coordinates rounded to one decimal place. Weather stays off until you choose a city.',
      el(
        'div',
        { class: 'city' },
        city,
        button('Use this city', () => void use(), { cls: 'primary' }),
        button('Turn off', () => {
          lookup!.turnOff();
          cityInput.value = '';
          line.textContent = 'Weather is off.';
          line.classList.remove('problem');
        }),
      ),
      line,
      el('p', { class: 'credit' }, 'Weather data by ', el('a', { href: 'https://open-meteo.com/', text: 'Open-Meteo', target: '_blank', rel: 'noopener' }), ' under the ', el('a', { href: 'https://creativecommons.org/licenses/by/4.0/', text: 'CC BY 4.0', target: '_blank', rel: 'noopener' }), ' licence.'),
    ),
  );
};

export const SECTIONS: Record<PersonalizeSection, SectionDrawer> = {
  Profile: profile,
  Desk: desk,
  Appearance: appearance,
  Personality: personality,
  Care: care,
  Senses: senses,
  Behaviour: drawReactions,
};
