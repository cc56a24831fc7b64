import { Group, Vector3 } from 'three';

/**
 * A prop the pet holds or uses in a scene. It grows in while `on` (or while
 * a cup is `sipping`) and shrinks away when off. The optional members are
 * the handles scenes use to move parts of particular props.
 */
export class Prop extends Group {
  on = false;
  /** Cups: raised to the mouth by the pose while the pet sips. */
  sipping = false;
  /** Atlas: the loose page. */
  page?: Group;
  /** Flower pot: the bloom. */
  bloom?: Group;
  /** Duet hearts: beat them for this time. */
  pulse?: (t: number, reduced: boolean) => void;
  /** Laptop: the lid and how shut it is (0 open, 1 shut). */
  lid?: Group;
  shut = 0;
  /** Butterfly: wings, flight target, and whether it sits on the sprout. */
  wings?: [Group, Group];
  to = new Vector3();
  landed = false;
  perch = 0;
  /** Ball: set by the scene on a tap. */
  tapped = false;
  /** Jar: fill with counts; settle returns true while pieces still move. */
  fill?: (counts: Record<string, number>, animate: boolean) => void;
  settle?: (dt: number) => boolean;

  constructor(name: string) {
    super();
    this.name = name;
    this.visible = false;
    this.scale.setScalar(0.01);
    this.userData['on'] = false;
  }
}
